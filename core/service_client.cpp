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

HttpRequest ServiceClient::request(HttpRequest::Method method, const QUrl& url, Timing timing,
                                   AnswerKind kind) const {
    HttpRequest request;
    request.method = method;
    request.url = url;
    if (timing == Timing::Timed)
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

void ServiceClient::postForm(const QString& path, const FormFields& fields, Timing timing,
                             QObject* context, Callback done) {
    HttpRequest req =
        request(HttpRequest::Method::Post, m_config.requestUrl(path), timing, AnswerKind::Text);
    req.contentType = QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8");
    req.body = encodeForm(fields);
    m_transport->send(req, context, std::move(done));
}

void ServiceClient::get(const QUrl& url, Timing timing, AnswerKind kind, QObject* context,
                        Callback done) {
    m_transport->send(request(HttpRequest::Method::Get, url, timing, kind), context,
                      std::move(done));
}

void ServiceClient::getPicture(const QUrl& url, QObject* context, Callback done) {
    HttpRequest req = request(HttpRequest::Method::Get, url, Timing::Untimed, AnswerKind::Image);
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

void ServiceClient::postMultipart(const QString& path, const QList<FormPart>& parts, Timing timing,
                                  QObject* context, Callback done) {
    HttpRequest req =
        request(HttpRequest::Method::Post, m_config.requestUrl(path), timing, AnswerKind::Text);
    req.parts = parts;
    m_transport->send(req, context, std::move(done));
}

void ServiceClient::postFormForText(const QString& path, const FormFields& fields, Console& console,
                                    QObject* context, std::function<void(QString)> done) {
    QPointer<Console> out(&console);
    postForm(path, fields, Timing::Timed, context, [out, done](HttpResult result) {
        const ServiceAnswer<ServiceText> answer = readText(result);
        if (!answer.ok()) {
            const ServiceFailure& failure = answer.failure();
            if (out)
                writeFailureLines(*out, failure);
            return done(failure.sentinel());
        }
        if (out)
            writeAnswerLines(*out, answer.value());
        done(answer->body);
    });
}
