#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

// What came back from one request.
struct HttpResult {
    enum class Outcome { Answered, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    // The answer's status; for a proxy that refused the request (ProxyAuth, ProxyRefused), the
    // proxy's.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QString error; // a description of the failure
    // The client itself ended the request: an answer over its size limit, compressed or cut
    // off, a service that stopped sending or took too long. The description says which.
    bool refused = false;
    // Why the request failed, for what the caller may tell apart; None when it was answered.
    enum class Cause {
        None,
        Dns,                     // the host's name did not resolve
        Refused,                 // nothing accepted the connection
        Address,                 // the address is of a class the request may not reach
        Scheme,                  // the address's scheme is not one the request may use
        ProxyDns,                // the proxy's name did not resolve
        ProxyUnreachable,        // nothing accepted the connection to the proxy
        ProxyAuth,               // the proxy asked for credentials it did not accept (407)
        ProxyRefused,            // the proxy refused the request with another status
        CertificateUntrusted,    // no trusted authority vouches for the certificate
        CertificateNotYetValid,  // the certificate's validity has not begun
        CertificateExpired,      // the certificate's validity has ended
        CertificateHostMismatch, // the certificate names other hosts
        TimedOut,                // the time-out, the inactivity limit or the deadline
        Cut,                     // the connection ended before the answer was complete
        TooLarge,                // the answer, or its header block, was over its limit
        Malformed,               // the answer could not be read as sent (encoding, length, 1xx)
        Other,
    };
    Cause cause = Cause::None;
    // For a failure: the host of the address it was for, and the proxy the request went
    // through ("http://proxy.oficina:3128", never with its credentials; empty: none).
    QString host;
    QString proxy;
    // For a failed request: whether the whole request, its body too, had gone out before it
    // failed. The service may then have acted on it though its answer never came.
    bool requestSent = false;

    bool answered() const { return outcome == Outcome::Answered; }
};

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray disposition; // the value of its Content-Disposition header
    QByteArray contentType; // the value of its Content-Type header; none when empty
    QByteArray body;
};

// One request to the service or to an address that an answer named.
struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    QUrl url;
    // https only, or, with this, http too (every hop of a followed redirect alike).
    bool plainHttp = false;

    // The classes of address a connection may be made to: a host whose name resolves to an
    // address of another class is not connected to.
    enum class Address : unsigned {
        Public = 1 << 0,      // global unicast
        Loopback = 1 << 1,    // 127.0.0.0/8, ::1
        Private = 1 << 2,     // 10/8, 172.16/12, 192.168/16, 100.64/10, fc00::/7
        LinkLocal = 1 << 3,   // 169.254/16, fe80::/10
        Multicast = 1 << 4,   // 224/4, ff00::/8
        Unspecified = 1 << 5, // 0.0.0.0/8, ::
        Reserved = 1 << 6,    // every other address
    };
    Q_DECLARE_FLAGS(Addresses, Address)
    static constexpr Addresses anyAddress() { return Addresses(0x7f); }
    Addresses reach = anyAddress();
    // A host whose own addresses' classes the request may reach as well, whatever `reach`
    // says: the service host, for pictures that sit in its network.
    QString reachOfHost;
    // A POST's body: `body` with `contentType`, or, when `parts` is not empty, a
    // multipart/form-data body of those parts in order. Either way it can be sent only once.
    QByteArray contentType;
    QByteArray body;
    QList<FormPart> parts;
    // Certificates (PEM) that this request trusts in addition to the system's.
    QByteArray extraCertificates;
    // With a time-out, no complete answer within it ends the request as TimedOut; without, a
    // spell of `inactivityLimit` without a byte sent or received ends it as Failed, and so does
    // no complete answer within `deadline`, however steadily the bytes trickle.
    std::optional<std::chrono::milliseconds> timeout;
    std::chrono::milliseconds inactivityLimit{};
    std::chrono::milliseconds deadline{};
    // An answer longer than this is refused, and no more than this is ever buffered for it.
    // The service client sets all the limits from its own.
    qint64 maxAnswerBytes = 0;

    // What a redirect answer (301, 302, 303, 307 or 308) is to this request.
    enum class RedirectPolicy {
        // The answer, read like any other: nothing is followed.
        Answer,
        // Followed to the address its Location names (relative to the hop's own address), for
        // at most `maxRedirects` hops, each to http or https only. The chain is one request: its
        // time-out, inactivity limit and deadline run across all its hops, `maxAnswerBytes`
        // bounds the bytes read over all of them, and the extra certificates go only to hops on
        // the first address's host. Only for GETs.
        Follow,
    };
    RedirectPolicy redirects = RedirectPolicy::Answer;
    int maxRedirects = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(HttpRequest::Addresses)

// Sends requests over HTTP/1.1, plain or over TLS (never HTTP/2), for the service client. Every
// answer is untrusted: no redirect is followed unless the request says so (RedirectPolicy::
// Follow, within its hops and limits), and every complete status (a 3xx too) delivers its body;
// answers are read up to their limit, which also bounds what is buffered while the interface
// thread is busy; an answer is asked for and accepted uncompressed only, and one shorter than its
// Content-Length is a failure, never a complete answer; a time-out, the deadline or a refusal
// aborts the request so that its connection is freed, and a POST body is never sent twice.
// No cookies, no cache, no headers beyond the body's type and "Accept-Encoding: identity".
// Only the schemes and the classes of address that the request allows are ever connected to.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(HttpResult)>;
    using QObject::QObject;

    // Sends `request`; `done` runs once, on the event loop, unless `context` is destroyed first.
    virtual void send(const HttpRequest& request, QObject* context, Callback done) = 0;

protected:
    // Runs `done` with `result` on the event loop, unless `context` is destroyed first: for a
    // request that fails before it reaches the wire.
    void answerLater(QObject* context, Callback done, HttpResult result) {
        QPointer<QObject> caller(context);
        const bool hasContext = context != nullptr;
        QTimer::singleShot(0, this, [caller, hasContext, done = std::move(done), result] {
            if (!hasContext || caller)
                done(result);
        });
    }

signals:
    // A request has ended on the wire: answered, failed, or aborted by its time-out or a
    // refusal (`aborted`). Each hop of a followed redirect is a request on the wire of its own.
    void requestEnded(const QUrl& url, bool aborted);
};
