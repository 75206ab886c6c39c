#include "service_client.h"

#include "core/console.h"
#include "core/wire_format.h"

#include <QPointer>

ServiceClient::ServiceClient(ServiceConfig config, std::unique_ptr<HttpTransport> transport,
                             QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_transport(std::move(transport)) {}

ServiceClient::~ServiceClient() = default;

void ServiceClient::setMaxAnswerBytes(AnswerKind kind, qint64 bytes) {
    (kind == AnswerKind::Image ? m_maxImage : m_maxText) = bytes;
}

qint64 ServiceClient::maxAnswerBytes(AnswerKind kind) const {
    return kind == AnswerKind::Image ? m_maxImage : m_maxText;
}

HttpRequest ServiceClient::request(HttpRequest::Method method, const QUrl& url, bool timed,
                                   AnswerKind kind) const {
    HttpRequest request;
    request.method = method;
    request.url = url;
    if (timed)
        request.timeout = m_timeout;
    request.inactivityLimit = m_inactivity;
    request.deadline = m_deadline;
    request.maxAnswerBytes = maxAnswerBytes(kind);
    // Plain HTTP only where the settings switch it on, for every address alike.
    request.plainHttp = m_config.plainHttp;
    // The extra authority vouches for the service host only, never for a host that an answer
    // names (an image's address, say).
    if (url.scheme() == QLatin1String("https") &&
        url.host().compare(m_config.host, Qt::CaseInsensitive) == 0)
        request.extraCertificates = m_config.extraCertificates;
    return request;
}

void ServiceClient::postForm(const QString& path, const FormFields& fields, bool timed,
                             QObject* context, Callback done) {
    HttpRequest req =
        request(HttpRequest::Method::Post, m_config.requestUrl(path), timed, AnswerKind::Text);
    req.contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    req.body = encodeForm(fields);
    m_transport->send(req, context, std::move(done));
}

void ServiceClient::get(const QUrl& url, bool timed, AnswerKind kind, QObject* context,
                        Callback done) {
    m_transport->send(request(HttpRequest::Method::Get, url, timed, kind), context,
                      std::move(done));
}

void ServiceClient::getPicture(const QUrl& url, QObject* context, Callback done) {
    HttpRequest req = request(HttpRequest::Method::Get, url, false, AnswerKind::Image);
    req.redirects = HttpRequest::RedirectPolicy::Follow;
    req.maxRedirects = kMaxPictureRedirects;
    // A picture comes from the internet at large, or from the service host's own network: never
    // from this machine, the local network or a multicast group otherwise, at any hop.
    req.reach = HttpRequest::Address::Public;
    req.reachOfHost = m_config.host;
    // A picture on the service host may move to HTTPS there: the transport gives the extra
    // authority to the hops on this host only, and Qt uses it for HTTPS only.
    if (url.host().compare(m_config.host, Qt::CaseInsensitive) == 0)
        req.extraCertificates = m_config.extraCertificates;
    m_transport->send(req, context, std::move(done));
}

void ServiceClient::postMultipart(const QString& path, const QList<FormPart>& parts, bool timed,
                                  QObject* context, Callback done) {
    HttpRequest req =
        request(HttpRequest::Method::Post, m_config.requestUrl(path), timed, AnswerKind::Text);
    req.parts = parts;
    m_transport->send(req, context, std::move(done));
}

void ServiceClient::postFormForText(const QString& path, const FormFields& fields, Console& console,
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
