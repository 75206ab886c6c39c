/*
 * Sends form, GET and multipart requests through one network manager and turns each reply into an
 * HttpResult. The senders build their request with request() and hand the reply to track(), where
 * the finished signal and an optional timer compete for a shared flag: the first to arrive runs
 * the callback and the other does nothing. requestStep() sits on top of postForm(), adds the
 * overlay and the console lines, and reduces the result to a single text by way of decodeText().
 */
#include "service_client.h"

#include "app/console.h"
#include "app/dialog_overlay.h"

#include <memory>
#include <QHttpMultiPart>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

namespace {
// Refuses every cookie: no state of the service is kept between requests.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

// Tells an answer of the server, even an error page, from a broken exchange. A 404 maps to
// ContentNotFoundError (203) and a 500 to InternalServerError (401), so both count as answers. A
// connection closed after the headers has a status too, but its error is RemoteHostClosedError
// (2), which lies outside the ranges.
bool isHttpAnswer(const QNetworkReply* reply) {
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int code = reply->error();
    // Errors that stand for an HTTP error status still carry a complete answer.
    return code == QNetworkReply::NoError || (code >= 201 && code < 300) ||
           (code >= 401 && code < 500);
}
} // namespace

ServiceClient::ServiceClient(ServiceConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {
    m_network.setCookieJar(new NoCookies(&m_network));
}

QByteArray ServiceClient::encodeForm(const FormFields& fields) {
    // Unreserved characters stay; everything else is percent-encoded, then %20 becomes "+".
    auto encode = [](const QString& text) {
        // The space is excluded and stays raw, while a real plus sign becomes %2B, so the
        // replacement cannot confuse the two: "a b+c" turns into "a b%2Bc" and then into
        // "a+b%2Bc".
        QByteArray bytes = text.toUtf8().toPercentEncoding(QByteArray(" "));
        bytes.replace(' ', '+');
        return bytes;
    };
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Even a pair with an empty name and value adds "=", so a non-empty body means that a pair
        // came before. The fields (a, 1) and (b, empty) give "a=1&b=".
        if (!body.isEmpty())
            body += '&';
        body += encode(name) + '=' + encode(value);
    }
    return body;
}

std::optional<QString> ServiceClient::decodeText(const QByteArray& body,
                                                 const QByteArray& contentType) {
    static const QRegularExpression charsetPattern(
        QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(QString::fromLatin1(contentType));
    std::optional<QStringConverter::Encoding> encoding;
    if (match.hasMatch())
        encoding = QStringConverter::encodingForName(match.captured(1).toLatin1().constData());
    // System is not accepted because it depends on the locale of the machine. ISO-8859-1 maps
    // every byte to a character, so this path cannot fail.
    if (!encoding || *encoding == QStringConverter::System)
        return QString::fromLatin1(body);
    QStringDecoder decoder(*encoding);
    // The decoder does its work when the result is converted to QString, so hasError() has to be
    // asked after this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QNetworkRequest ServiceClient::request(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (url.scheme() == QLatin1String("https") && !m_config.extraCertificates.isEmpty()) {
        // This is a copy of the default configuration, and the extra authorities are added to
        // those it already has; other requests are not affected.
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
    track(m_network.post(req, encodeForm(fields)), timed, context, std::move(done));
}

void ServiceClient::get(const QUrl& url, bool timed, QObject* context, Callback done) {
    track(m_network.get(request(url)), timed, context, std::move(done));
}

void ServiceClient::postMultipart(const QString& path, QHttpMultiPart* multipart, bool timed,
                                  QObject* context, Callback done) {
    QNetworkReply* reply = m_network.post(request(m_config.httpUrl(path)), multipart);
    // The manager reads the parts while it uploads, so they must live as long as the reply; as its
    // child they are deleted with it.
    multipart->setParent(reply);
    track(reply, timed, context, std::move(done));
}

// Both handlers can run after this call has returned, so they share the flag and the callback
// through shared pointers. With a limit of 90 s and an answer at 95 s, the timer sets the flag at
// 90 s and the finished handler then returns at once.
void ServiceClient::track(QNetworkReply* reply, bool timed, QObject* context, Callback done) {
    auto settled = std::make_shared<bool>(false);
    auto callback = std::make_shared<Callback>(std::move(done));
    // Bound to the reply and not to `context`, so the reply is freed even when the caller has
    // gone. deleteLater() waits for the event loop, which leaves the reply readable in the handler
    // connected next.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, context, [reply, settled, callback] {
        if (*settled)
            return; // a late answer after the time-out is ignored
        *settled = true;
        HttpResult result;
        // Gives 0 when no status arrived. A reply that broke off after its headers keeps its
        // status although the outcome is Failed.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
        if (isHttpAnswer(reply)) {
            result.outcome = HttpResult::Outcome::Answered;
            result.body = reply->readAll();
        } else {
            result.outcome = HttpResult::Outcome::Failed;
            result.error = reply->errorString();
        }
        (*callback)(std::move(result));
    });
    if (timed) {
        // As a child of the reply, the timer is deleted with it and does not stay behind after an
        // early answer.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, context, [settled, callback] {
            if (*settled)
                return;
            *settled = true;
            HttpResult result;
            result.outcome = HttpResult::Outcome::TimedOut;
            result.error = kConnectionTimeout;
            (*callback)(std::move(result));
        });
        timer->start(m_timeout);
    }
}

void ServiceClient::requestStep(const QString& path, const FormFields& fields,
                                DialogOverlay& overlay, Console& console, QObject* context,
                                std::function<void(QString)> done) {
    overlay.showLoading();
    // The overlay, the console and the caller can each be destroyed while the request is under
    // way; the pointer then reads as null and its step is skipped.
    QPointer<DialogOverlay> guard(&overlay);
    QPointer<Console> out(&console);
    QPointer<QObject> caller(context);
    // The step itself is tracked with the client as context, so that the overlay it showed is
    // dismissed even when the caller has gone in the meantime; only `done` needs the caller.
    postForm(path, fields, true, this, [guard, out, caller, done](HttpResult result) {
        // The overlay is dismissed before `done` runs, because dismissTop() names no target and
        // `done` may open a dialog of its own. `sentinel` marks the fixed failure texts, which are
        // logged here; a decoded answer has been logged already.
        auto finish = [&](const QString& text, bool sentinel) {
            if (sentinel && out)
                out->line(text);
            if (guard)
                guard->dismissTop();
            if (caller)
                done(text);
        };
        if (result.outcome == HttpResult::Outcome::TimedOut)
            return finish(kConnectionTimeout, true);
        // An HTTP error status is no failure here: a 500 with a readable body is logged and passed
        // to `done` as its text.
        if (!result.answered())
            return finish(kHttpConnectionError, true);
        const std::optional<QString> text = decodeText(result.body, result.contentType);
        if (!text)
            return finish(kHttpConnectionError, true);
        if (out) {
            out->line(QStringLiteral("Response status: %1").arg(result.status));
            out->line(QStringLiteral("Response body: ") + *text);
        }
        finish(*text, false);
    });
}
