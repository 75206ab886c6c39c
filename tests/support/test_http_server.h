// A scriptable loopback HTTP and HTTPS server for the tests.
//
// The server listens on 127.0.0.1 on a port chosen by the system. Each path (compared without
// its query) answers what the test scripted for it: a status, headers and a body, optionally
// after a delay, or never, or by breaking the connection off. Every request that arrives is
// recorded with the exact bytes that were received, so that tests can check field order,
// encodings and multipart parts byte for byte.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <atomic>
#include <deque>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTemporaryDir;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray path; // as sent, query included
    QByteArray httpVersion;
    HttpHeaderList headers; // in order of arrival, names in their original case
    QByteArray body;        // decoded when the request was sent in chunks
    QByteArray raw;         // the exact bytes of the request as they were received
    // Over HTTPS, the protocol that client and server agreed on by ALPN ("http/1.1"); empty
    // over plain HTTP or when none was agreed.
    QByteArray negotiatedProtocol;

    // The value of the first header with this name (compared case-insensitively), or an empty
    // array when there is none.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The path without its query.
    QByteArray pathWithoutQuery() const;
    // The query, without the '?'; empty when there is none.
    QByteArray query() const;
};

struct MultipartPart {
    QByteArray name;        // name parameter of Content-Disposition
    QByteArray filename;    // filename parameter of Content-Disposition, empty when absent
    QByteArray contentType; // Content-Type of the part, empty when absent
    HttpHeaderList headers; // all headers of the part, in order
    QByteArray data;        // the exact bytes of the part's content
};

// A throw-away certificate authority and a server certificate that it signed, valid for
// "127.0.0.1" and "localhost". The files live in a temporary folder that is removed when the
// last copy of this value goes away.
struct TestTlsMaterial {
    QSslCertificate caCertificate;
    QSslCertificate certificate;
    QSslKey key;
    QString caFile;   // PEM file of the authority, for an "extra CA" setting
    QString certFile; // PEM file of the server certificate
    QString keyFile;  // PEM file of the server key (unencrypted)
    QString error;    // why the material could not be made; empty on success
    std::shared_ptr<QTemporaryDir> dir;

    bool isValid() const {
        return error.isEmpty() && !certificate.isNull() && !key.isNull() && !caCertificate.isNull();
    }
};

class TestHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        enum Mode {
            Answer,           // send the whole answer
            NeverAnswer,      // keep the connection open and send nothing
            CloseMidway,      // send the status line and part of the rest, then close
            CloseImmediately, // close the connection without sending anything
            Endless,          // send the status line and headers (no length), then the body
                              // over and over for as long as the peer keeps reading
            Trickle,          // send the status line and headers (no length), then the body
                              // one byte every `trickleMs`, then close
            Raw,              // send `body` alone, as the whole answer (head included), then
                              // close the connection (over TLS with its close_notify alert)
            RawDropped,       // as Raw, then drop the connection: over TLS without the
                              // close_notify alert that tells an end from a cut
            EndlessHead,      // send the status line, then header lines for as long as the
                              // peer keeps reading
        };
        // Note: a client may send a GET once more when a kept-alive connection closes before a
        // complete header block arrived (CloseImmediately, CloseMidway with an empty body), so
        // such a path may record the same request twice. The app's POSTs go out once, each on a
        // connection of its own.

        int status = 200;
        QByteArray reason = "OK";
        HttpHeaderList headers;
        QByteArray body;
        int delayMs = 0; // wait this long after the request has arrived before acting
        Mode mode = Answer;
        int trickleMs = 50; // Trickle: the time between two bytes of the body

        // Content-Length is added unless one of the headers sets it already.
        QByteArray serialized() const;
    };

    // Starts listening for plain HTTP on 127.0.0.1 at once.
    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Stops the current listener and listens again for HTTPS with the given certificate, on a
    // new port. The chain, when given, is sent after the certificate.
    bool listenTls(const QSslCertificate& cert, const QSslKey& key,
                   const QList<QSslCertificate>& chain = {});
    // The protocols offered by ALPN to HTTPS clients, the server's preferred first: "http/1.1"
    // alone unless set. Applies to the connections accepted from now on.
    void setOfferedProtocols(const QList<QByteArray>& protocols);
    // Stops listening and drops every open connection; later connections are refused.
    void close();

    bool isListening() const;
    bool isTls() const { return m_tls; }
    quint16 port() const;
    // "http://127.0.0.1:<port><path>" or https when listening for TLS. The path may carry a
    // query.
    QUrl url(const QString& path = QStringLiteral("/")) const;

    // The response for a path (exact path, query ignored). When responses are queued for the
    // path this is the last of them, the one that repeats; otherwise a 200 answer with an empty
    // body is created. The reference stays valid until the path's script is cleared.
    Response& on(const QString& path);
    // Appends a response to the path's queue: the first queued answers the first request,
    // the next one the next request, and the last one answers every later request.
    void enqueue(const QString& path, const Response& response);
    // The answer for paths without a script; 404 "Not Found" with an empty body at first.
    Response& unscripted() { return m_unscripted; }
    void clearScript(const QString& path);
    void clearScripts();

    QList<RecordedRequest> requests() const { return m_requests; }
    // The recorded requests whose path without query equals this path.
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections accepted so far (after the TLS handshake for HTTPS).
    int connectionCount() const { return m_connectionCount; }
    // Body bytes written by Endless answers so far. May be read from another thread than the
    // server's.
    qint64 endlessBytesSent() const { return m_endlessBytes; }

    // A port on 127.0.0.1 where nothing listens at the moment of the call.
    static quint16 refusedPort();
    // When a server certificate is valid: for two days from now, or years in the past or the
    // future (its authority is valid now either way).
    enum class Validity { Current, Expired, NotYetValid };
    // Makes a new authority (named `authority`) and server certificate with the openssl
    // command; the certificate's common name is 127.0.0.1, its alternative names `altNames`
    // (openssl's form).
    static TestTlsMaterial
    makeTlsMaterial(const QByteArray& altNames = "IP:127.0.0.1, DNS:localhost",
                    const QString& authority = "Loopback Test Authority",
                    Validity validity = Validity::Current);
    // Splits a multipart body by the boundary of the request's Content-Type. Sets *ok to false
    // and returns the parts read so far when the body is not well formed.
    static QList<MultipartPart> parseMultipart(const RecordedRequest& request, bool* ok = nullptr);

signals:
    // A complete request has arrived (headers and the whole body) and has been recorded. The
    // answer is chosen after this signal, so a directly connected handler may still change the
    // script for this very request.
    void requestReceived(const RecordedRequest& request);
    // An HTTPS connection failed its handshake.
    void tlsHandshakeFailed(const QString& reason);

private:
    struct Connection;

    void startServer(QTcpServer* server);
    void acceptPending();
    void onReadyRead(QTcpSocket* socket);
    void processBuffer(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Response& response, bool closeAfter);
    void finishResponse(QTcpSocket* socket, bool closeAfter);
    Response takeResponse(const QByteArray& pathWithoutQuery);

    QTcpServer* m_server = nullptr;
    bool m_tls = false;
    QList<QByteArray> m_protocols;
    int m_connectionCount = 0;
    std::atomic<qint64> m_endlessBytes = 0;
    std::map<QString, std::deque<Response>> m_scripts;
    Response m_unscripted;
    QList<RecordedRequest> m_requests;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
};

Q_DECLARE_METATYPE(RecordedRequest)
