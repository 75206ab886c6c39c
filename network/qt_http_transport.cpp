#include "qt_http_transport.h"

#include "core/service_client.h"
#include "one_shot_body.h"

#include <algorithm>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

namespace {
// Refuses every cookie: no state of the service is kept between requests.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// Qt turns some statuses into errors, but only once the whole answer has arrived: those
// answers are complete and their body is the service's answer like any other.
bool isStatusError(QNetworkReply::NetworkError code) {
    switch (code) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

QString mebibytes(qint64 bytes) {
    return QString::number(double(bytes) / double(1 << 20), 'g', 3);
}

// An answer's body as it arrived, by the allow-list of encodings: none, or "identity". The
// client asks for exactly that; a body in any other encoding cannot be read as the service's
// answer.
bool isUncompressed(const QNetworkReply& reply) {
    const QByteArray encoding = reply.rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed();
    return encoding.isEmpty() || encoding.compare("identity", Qt::CaseInsensitive) == 0;
}

QString compressedRefusal() {
    return QStringLiteral("La respuesta del servicio llegó comprimida, y se pidió sin comprimir.");
}

// Whether the answer's length, if it gives one, is one plain number. Qt reads the first of two
// conflicting lengths ("5, 100" once joined) and nothing of a malformed one; either way the end
// of the body could not be told.
bool hasReadableLength(const QNetworkReply& reply) {
    const QByteArray name = QByteArrayLiteral("Content-Length");
    if (!reply.hasRawHeader(name))
        return true;
    const QByteArray value = reply.rawHeader(name).trimmed();
    return !value.isEmpty() && value.size() <= 18 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The statuses whose answer carries no body whatever its Content-Length says.
bool hasNoBody(int status) {
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// The statuses whose answer names where the resource is now.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A picture may move to another web address only: http or https, on a named host.
bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

QString overLimit(qint64 limit) {
    return QStringLiteral("La respuesta del servicio supera el límite de %1 MiB.")
        .arg(mebibytes(limit));
}
} // namespace

// One request on its way, over one hop or, when it follows redirects, several.
struct QtHttpTransport::Pending {
    HttpRequest request;           // the hop under way: its address changes from hop to hop
    QString firstHost;             // the host that the extra certificates were given for
    QPointer<QNetworkReply> reply; // the hop under way
    QPointer<QObject> clock;       // the chain's timers
    QPointer<QTimer> inactivity;
    QPointer<QObject> caller;
    QByteArray body;  // what the hop under way has delivered
    qint64 spent = 0; // what the earlier hops delivered
    int hops = 0;     // redirects followed so far
    bool settled = false;
    HttpTransport::Callback done;

    qint64 limit() const { return request.maxAnswerBytes; }
    // What the hop under way may still deliver.
    qint64 room() const { return request.maxAnswerBytes - spent; }
};

QtHttpTransport::QtHttpTransport(QObject* parent) : HttpTransport(parent) {}

QtHttpTransport::~QtHttpTransport() {
    // The requests still on their way go before what their handlers use.
    delete m_network;
}

QNetworkAccessManager& QtHttpTransport::network() {
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setCookieJar(new NoCookies(m_network));
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_network->setStrictTransportSecurityEnabled(false);
    }
    return *m_network;
}

QNetworkRequest QtHttpTransport::networkRequest(const HttpRequest& request) {
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt follows nothing by itself: a followed redirect is a new hop of ours (startHop).
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    // The service speaks HTTP/1.1, and the send-once body, the read bound and the checks of a
    // cut-off answer are built on it: HTTP/2 is neither offered by ALPN nor spoken directly.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::Http2DirectAttribute, false);
    // ALPN says so too: HTTP/1.1 is the one protocol offered.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    if (!request.extraCertificates.isEmpty()) {
        if (request.extraCertificates != m_pem) {
            m_pem = request.extraCertificates;
            m_certificates = QSslCertificate::fromData(m_pem, QSsl::Pem);
        }
        tls.addCaCertificates(m_certificates);
    }
    req.setSslConfiguration(tls);
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    // Without it Qt asks for gzip, deflate or brotli and inflates the answer itself, past any
    // limit of ours and, when a compressed answer is cut off, into an answer that looks whole.
    req.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    return req;
}

QNetworkReply* QtHttpTransport::start(const HttpRequest& request) {
    const QNetworkRequest req = networkRequest(request);
    if (request.method == HttpRequest::Method::Get)
        return network().get(req);
    if (request.parts.isEmpty()) {
        auto* body = new OneShotBody(request.body);
        QNetworkReply* reply = network().post(req, body);
        body->setParent(reply);
        return reply;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart& part : request.parts) {
        QHttpPart httpPart;
        httpPart.setRawHeader("Content-Disposition", part.disposition);
        if (!part.contentType.isEmpty())
            httpPart.setRawHeader("Content-Type", part.contentType);
        // No part can be rewound: the whole record goes out at most once.
        httpPart.setBodyDevice(new OneShotBody(part.body, multipart));
        multipart->append(httpPart);
    }
    QNetworkReply* reply = network().post(req, multipart);
    multipart->setParent(reply);
    return reply;
}

void QtHttpTransport::send(const HttpRequest& request, QObject* context, Callback done) {
    auto pending = std::make_shared<Pending>();
    pending->request = request;
    pending->firstHost = request.url.host();
    pending->caller = context;
    pending->done = std::move(done);
    startClock(pending);
    startHop(pending);
}

// Answers the caller once; a hop still running is aborted so that its connection is free for
// the next request. Aborting emits `finished`, which then finds the request settled.
void QtHttpTransport::settle(const PendingPtr& pending, HttpResult result, bool abort) {
    if (pending->settled)
        return;
    pending->settled = true;
    if (abort && pending->reply && pending->reply->isRunning())
        pending->reply->abort();
    if (pending->clock)
        pending->clock->deleteLater();
    // The caller hears nothing once it is gone; the answer is then simply dropped.
    if (pending->caller)
        pending->done(std::move(result));
    pending->done = nullptr;
}

void QtHttpTransport::refuse(const PendingPtr& pending, const QString& why) {
    HttpResult result;
    result.outcome = HttpResult::Outcome::Failed;
    result.error = why;
    result.refused = true;
    settle(pending, std::move(result), true);
}

// The time-out, or the inactivity limit and the deadline: one set for the whole request,
// whatever number of hops it takes.
void QtHttpTransport::startClock(const PendingPtr& pending) {
    const HttpRequest& request = pending->request;
    auto* clock = new QObject(this);
    pending->clock = clock;
    if (request.timeout) {
        auto* timer = new QTimer(clock);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, clock, [pending] {
            HttpResult result;
            result.outcome = HttpResult::Outcome::TimedOut;
            result.error = kConnectionTimeout;
            settle(pending, std::move(result), true);
        });
        timer->start(*request.timeout);
        return;
    }
    auto* inactivity = new QTimer(clock);
    inactivity->setSingleShot(true);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(request.inactivityLimit);
    connect(inactivity, &QTimer::timeout, clock, [pending, seconds] {
        refuse(
            pending,
            QStringLiteral("El servicio no envió nada durante %1 segundos.").arg(seconds.count()));
    });
    inactivity->start(request.inactivityLimit);
    pending->inactivity = inactivity;

    // A byte now and then keeps the inactivity limit away for ever; this does not move.
    auto* deadline = new QTimer(clock);
    deadline->setSingleShot(true);
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(request.deadline);
    connect(deadline, &QTimer::timeout, clock, [pending, total] {
        refuse(pending, QStringLiteral("El servicio no terminó de responder en %1 segundos.")
                            .arg(total.count()));
    });
    deadline->start(request.deadline);
}

void QtHttpTransport::startHop(const PendingPtr& pending) {
    QNetworkReply* reply = start(pending->request);
    pending->reply = reply;
    pending->body.clear();
    // Qt reads the answer on a thread of its own, whatever the interface thread is doing; it
    // buffers no more than this before it waits for the interface thread to take it. Qt 6
    // passes the size on to that thread only once the request has started there, which for a
    // POST is on the next turn of the event loop: it is given again then, before any answer
    // can have arrived (the start was posted first, and nothing comes between the two).
    const qint64 readBuffer = pending->room() + 1;
    reply->setReadBufferSize(readBuffer);
    QMetaObject::invokeMethod(
        reply, [reply, readBuffer] { reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);

    if (QTimer* inactivity = pending->inactivity) {
        inactivity->start(); // following a redirect is the answer's own doing
        auto stillAlive = [inactivity] { inactivity->start(); };
        connect(reply, &QNetworkReply::uploadProgress, inactivity, stillAlive);
        connect(reply, &QNetworkReply::downloadProgress, inactivity, stillAlive);
        connect(reply, &QNetworkReply::metaDataChanged, inactivity, stillAlive);
    }
    // Each handler looks at its own hop only while it is the one under way.
    auto current = [pending, reply] { return !pending->settled && pending->reply == reply; };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [pending, reply, current] {
        if (current())
            readHead(pending, *reply);
    });
    connect(reply, &QNetworkReply::readyRead, reply, [pending, reply, current] {
        if (current())
            readBody(pending, *reply);
    });
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        emit requestEnded(reply->url(), reply->error() == QNetworkReply::OperationCanceledError);
    });
    connect(reply, &QNetworkReply::finished, reply, [this, pending, reply, current] {
        // Not current: a late answer after the time-out, or an answer refused on its way.
        if (current())
            finish(pending, *reply);
    });
}

void QtHttpTransport::readHead(const PendingPtr& pending, QNetworkReply& reply) {
    // The request has been received and answered: nothing sends its body again.
    for (OneShotBody* body : reply.findChildren<OneShotBody*>())
        body->answerArrived();
    if (!isUncompressed(reply))
        return refuse(pending, compressedRefusal());
    if (!hasReadableLength(reply))
        return refuse(pending, QStringLiteral("La respuesta del servicio trae una longitud que no "
                                              "se puede leer."));
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > pending->room())
        refuse(pending, QStringLiteral("La respuesta del servicio (%1 MiB) supera el límite de %2 "
                                       "MiB.")
                            .arg(mebibytes(length.toLongLong() + pending->spent),
                                 mebibytes(pending->limit())));
}

void QtHttpTransport::readBody(const PendingPtr& pending, QNetworkReply& reply) {
    pending->body += reply.read(pending->room() + 1 - pending->body.size());
    if (pending->body.size() > pending->room()) {
        pending->body.clear();
        refuse(pending, overLimit(pending->limit()));
    }
}

bool QtHttpTransport::readComplete(const PendingPtr& pending, QNetworkReply& reply, int status) {
    // Qt passes over "100 Continue" alone; any other interim answer (an "103 Early Hints")
    // would stand for the answer that follows it.
    if (status >= 100 && status < 200) {
        refuse(pending, QStringLiteral("El servicio dio una respuesta intermedia (%1) en lugar de "
                                       "su respuesta.")
                            .arg(status));
        return false;
    }
    readBody(pending, reply);
    if (pending->settled)
        return false;
    if (!isUncompressed(reply)) {
        refuse(pending, compressedRefusal());
        return false;
    }
    // A body that ends before the length its header gave is cut off, not complete.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && !hasNoBody(status) && pending->body.size() != length.toLongLong()) {
        refuse(pending, QStringLiteral("La respuesta del servicio llegó incompleta (%1 de %2 "
                                       "bytes).")
                            .arg(pending->body.size())
                            .arg(length.toLongLong()));
        return false;
    }
    return true;
}

void QtHttpTransport::finish(const PendingPtr& pending, QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    HttpResult result;
    result.status = status.toInt();
    result.contentType = reply.rawHeader(QByteArrayLiteral("Content-Type"));
    if (status.isValid() && isStatusError(reply.error())) {
        if (!readComplete(pending, reply, result.status))
            return;
        if (pending->request.redirects == HttpRequest::RedirectPolicy::Follow &&
            pending->request.method == HttpRequest::Method::Get && isRedirect(result.status))
            return follow(pending, reply, pending->body.size());
        result.outcome = HttpResult::Outcome::Answered;
        result.body = std::move(pending->body);
    } else if (reply.error() == QNetworkReply::ContentReSendError) {
        // The connection closed before the answer, and the body may not go out twice.
        result.error = QStringLiteral("La conexión con el servicio se cerró antes de su "
                                      "respuesta.");
    } else {
        result.error = reply.errorString();
    }
    settle(pending, std::move(result), false);
}

// A complete redirect answer of a request that follows them: the next hop goes to the address
// that it names, relative to this hop's own, with what is left of the limits.
void QtHttpTransport::follow(const PendingPtr& pending, const QNetworkReply& reply,
                             qint64 bodyBytes) {
    const QByteArray location = reply.rawHeader(QByteArrayLiteral("Location")).trimmed();
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
    if (location.isEmpty() || !isWebAddress(target))
        return refuse(pending, QStringLiteral("El servicio redirigió a una dirección que no es "
                                              "http ni https."));
    if (pending->hops >= pending->request.maxRedirects)
        return refuse(pending, QStringLiteral("El servicio redirigió más de %1 veces.")
                                   .arg(pending->request.maxRedirects));
    ++pending->hops;
    pending->spent += bodyBytes;
    pending->request.url = target;
    // The extra authority vouches for the host that it was given for, never for another one
    // that an answer names.
    if (target.host().compare(pending->firstHost, Qt::CaseInsensitive) != 0)
        pending->request.extraCertificates.clear();
    startHop(pending);
}
