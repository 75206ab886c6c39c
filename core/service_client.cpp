#include "service_client.h"

#include "core/console.h"
#include "core/one_shot_body.h"
#include "core/wire_format.h"

#include <memory>
#include <QHttpMultiPart>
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

// One request on its way: what has arrived so far and whether its caller has been answered.
struct Pending {
    QByteArray body;
    qint64 limit = 0;
    bool settled = false;
    ServiceClient::Callback done;
};
} // namespace

ServiceClient::ServiceClient(ServiceConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {}

QNetworkAccessManager& ServiceClient::network() {
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setCookieJar(new NoCookies(m_network.get()));
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_network->setStrictTransportSecurityEnabled(false);
    }
    return *m_network;
}

void ServiceClient::setMaxAnswerBytes(AnswerKind kind, qint64 bytes) {
    (kind == AnswerKind::Image ? m_maxImage : m_maxText) = bytes;
}

qint64 ServiceClient::maxAnswerBytes(AnswerKind kind) const {
    return kind == AnswerKind::Image ? m_maxImage : m_maxText;
}

QNetworkRequest ServiceClient::request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The extra authority vouches for the service host only, never for a host that an answer
    // names (an image's address, say).
    if (url.scheme() == QLatin1String("https") && !m_config.extraCertificates.isEmpty() &&
        url.host().compare(m_config.host, Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_config.extraCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}

void ServiceClient::postForm(const QString& path, const FormFields& fields, bool timed,
                             QObject* context, Callback done) {
    QNetworkRequest req = request(m_config.httpUrl(path));
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    auto* body = new OneShotBody(encodeForm(fields));
    QNetworkReply* reply = network().post(req, body);
    body->setParent(reply);
    track(reply, timed, AnswerKind::Text, context, std::move(done));
}

void ServiceClient::get(const QUrl& url, bool timed, AnswerKind kind, QObject* context,
                        Callback done) {
    track(network().get(request(url)), timed, kind, context, std::move(done));
}

void ServiceClient::postMultipart(const QString& path, QHttpMultiPart* multipart, bool timed,
                                  QObject* context, Callback done) {
    QNetworkReply* reply = network().post(request(m_config.httpUrl(path)), multipart);
    multipart->setParent(reply);
    track(reply, timed, AnswerKind::Text, context, std::move(done));
}

void ServiceClient::track(QNetworkReply* reply, bool timed, AnswerKind kind, QObject* context,
                          Callback done) {
    auto pending = std::make_shared<Pending>();
    pending->limit = maxAnswerBytes(kind);
    pending->done = std::move(done);
    QPointer<QObject> caller(context);

    // Answers the caller once; a request still running is aborted so that its connection is
    // free for the next one. Aborting emits `finished`, which then finds the request settled.
    auto settle = [pending, caller, reply](HttpResult result, bool abort) {
        if (pending->settled)
            return;
        pending->settled = true;
        if (abort && reply->isRunning())
            reply->abort();
        // The caller hears nothing once it is gone; the answer is then simply dropped.
        if (caller)
            pending->done(std::move(result));
        pending->done = nullptr;
    };
    auto refuse = [settle](const QString& why) {
        HttpResult result;
        result.outcome = HttpResult::Outcome::Failed;
        result.error = why;
        result.refused = true;
        settle(std::move(result), true);
    };

    QTimer* inactivity = nullptr;
    if (timed) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [settle] {
            HttpResult result;
            result.outcome = HttpResult::Outcome::TimedOut;
            result.error = kConnectionTimeout;
            settle(std::move(result), true);
        });
        timer->start(m_timeout);
    } else {
        inactivity = new QTimer(reply);
        inactivity->setSingleShot(true);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_inactivity);
        connect(inactivity, &QTimer::timeout, reply, [refuse, seconds] {
            refuse(QStringLiteral("El servicio no envió nada durante %1 segundos.")
                       .arg(seconds.count()));
        });
        inactivity->start(m_inactivity);
        auto stillAlive = [inactivity] { inactivity->start(); };
        connect(reply, &QNetworkReply::uploadProgress, inactivity, stillAlive);
        connect(reply, &QNetworkReply::downloadProgress, inactivity, stillAlive);
        connect(reply, &QNetworkReply::metaDataChanged, inactivity, stillAlive);
    }

    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, pending, refuse] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() >= 300 && status.toInt() < 400 &&
            reply->hasRawHeader(QByteArrayLiteral("Location"))) {
            refuse(QStringLiteral("El servicio respondió con una redirección (estado %1) a "
                                  "otra dirección; no se sigue.")
                       .arg(status.toInt()));
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > pending->limit)
            refuse(QStringLiteral("La respuesta del servicio (%1 MiB) supera el límite de %2 MiB.")
                       .arg(mebibytes(length.toLongLong()), mebibytes(pending->limit)));
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, pending, refuse] {
        if (pending->settled)
            return;
        pending->body += reply->read(pending->limit + 1 - pending->body.size());
        if (pending->body.size() > pending->limit) {
            pending->body.clear();
            refuse(QStringLiteral("La respuesta del servicio supera el límite de %1 MiB.")
                       .arg(mebibytes(pending->limit)));
        }
    });
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, reply, [reply, pending, settle, refuse] {
        if (pending->settled)
            return; // a late answer after the time-out, or an answer refused on its way
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        HttpResult result;
        result.status = status.toInt();
        result.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
        if (status.isValid() && isStatusError(reply->error())) {
            pending->body += reply->read(pending->limit + 1 - pending->body.size());
            if (pending->body.size() > pending->limit)
                return refuse(
                    QStringLiteral("La respuesta del servicio supera el límite de %1 MiB.")
                        .arg(mebibytes(pending->limit)));
            result.outcome = HttpResult::Outcome::Answered;
            result.body = std::move(pending->body);
        } else if (reply->error() == QNetworkReply::ContentReSendError) {
            // The connection closed before the answer, and the body may not go out twice.
            result.error = QStringLiteral("La conexión con el servicio se cerró antes de su "
                                          "respuesta.");
        } else {
            result.error = reply->errorString();
        }
        settle(std::move(result), false);
    });
}

void ServiceClient::requestStep(const QString& path, const FormFields& fields, Console& console,
                                QObject* context, std::function<void(QString)> done) {
    QPointer<Console> out(&console);
    postForm(path, fields, true, context, [out, done](HttpResult result) {
        auto say = [&out](const QString& line) {
            if (out)
                out->line(line);
        };
        if (result.outcome == HttpResult::Outcome::TimedOut) {
            say(kConnectionTimeout);
            return done(kConnectionTimeout);
        }
        if (!result.answered()) {
            if (result.refused)
                say(result.error);
            say(kHttpConnectionError);
            return done(kHttpConnectionError);
        }
        const std::optional<QString> text = decodeText(result.body, result.contentType);
        if (!text) {
            say(kHttpConnectionError);
            return done(kHttpConnectionError);
        }
        say(QStringLiteral("Response status: %1").arg(result.status));
        say(QStringLiteral("Response body: ") + *text);
        done(*text);
    });
}
