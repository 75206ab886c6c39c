#include "curl_request.h"

#include "address_class.h"
#include "core/proxy_settings.h"
#include "core/service_client.h"
#include "curl_multi.h"

#include <QTimer>

namespace {
// The statuses whose answer names where the resource is now.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

// A picture may move to another web address only: http or https, on a named host.
bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (isScheme(url, "http") || isScheme(url, "https"));
}
} // namespace

CurlRequest::CurlRequest(const HttpRequest& request, Setup setup, QObject* context,
                         HttpTransport::Callback done, QObject* parent)
    : QObject(parent), m_request(request), m_firstHost(request.url.host()),
      m_setup(std::move(setup)), m_caller(context), m_done(std::move(done)) {}

CurlRequest::~CurlRequest() {
    if (m_hop)
        m_multi->remove(m_hop->handle());
}

void CurlRequest::start() {
    startClock();
    if (const std::optional<Refusal> refusal = refusalBeforeStart()) {
        // Refused before any connection, answered on the event loop all the same.
        QTimer::singleShot(0, this, [this, refusal] { refuse(refusal->why, refusal->cause); });
        return;
    }
    startHop();
}

// The scheme by its allow-list, and the class of an address that the URL names itself, before
// anything is resolved or connected to.
std::optional<CurlRequest::Refusal> CurlRequest::refusalBeforeStart() const {
    const QUrl& url = m_request.url;
    if (!isScheme(url, "https") && !(m_request.plainHttp && isScheme(url, "http")))
        return Refusal{QStringLiteral("La dirección de %1 no es https, y el HTTP sin cifrar no "
                                      "está activado.")
                           .arg(url.host()),
                       HttpResult::Cause::Scheme};
    const std::optional<HttpRequest::Address> literal = literalAddressClass(url.host());
    if (!literal || m_request.reach.testFlag(*literal) ||
        literalAddressClass(m_request.reachOfHost) == literal)
        return std::nullopt;
    return Refusal{QStringLiteral("La dirección de %1 no es de las que esta petición puede "
                                  "alcanzar.")
                       .arg(url.host()),
                   HttpResult::Cause::Address};
}

// The time-out, or the inactivity limit and the deadline: one set for the whole request,
// whatever number of hops it takes.
void CurlRequest::startClock() {
    if (m_request.timeout) {
        startLimit(*m_request.timeout, &CurlRequest::timedOut);
        return;
    }
    m_inactivity = startLimit(m_request.inactivityLimit, &CurlRequest::wentQuiet);
    // A byte now and then keeps the inactivity limit away for ever; this does not move.
    startLimit(m_request.deadline, &CurlRequest::ranOutOfTime);
}

// A limit's timer belongs to the request and ends with it. A timer of QTimer::singleShot would
// stay registered with the event loop, object and all, until it fired, minutes after the answer:
// one more for every request in that time.
QTimer* CurlRequest::startLimit(std::chrono::milliseconds after, void (CurlRequest::*reached)()) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, reached);
    timer->start(after);
    return timer;
}

void CurlRequest::timedOut() {
    HttpResult result;
    result.outcome = HttpResult::Outcome::TimedOut;
    result.error = kConnectionTimeout;
    result.cause = HttpResult::Cause::TimedOut;
    settle(std::move(result));
}

void CurlRequest::wentQuiet() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(m_request.inactivityLimit);
    refuse(QStringLiteral("El servicio no envió nada durante %1 segundos.").arg(seconds.count()),
           HttpResult::Cause::TimedOut);
}

void CurlRequest::ranOutOfTime() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_request.deadline);
    refuse(
        QStringLiteral("El servicio no terminó de responder en %1 segundos.").arg(seconds.count()),
        HttpResult::Cause::TimedOut);
}

void CurlRequest::startHop() {
    QTimer* inactivity = m_inactivity;
    auto alive = [inactivity] {
        if (inactivity)
            inactivity->start();
    };
    alive(); // following a redirect is the answer's own doing
    const HopSetup setup = m_setup(m_request);
    m_multi = setup.multi;
    m_proxy = shownProxy(QString::fromUtf8(setup.proxy));
    m_hop = std::make_unique<CurlHop>(m_request, m_spent, setup, alive);
    m_multi->add(m_hop->handle(), [this](CURLcode code) { hopDone(code); });
}

void CurlRequest::hopDone(CURLcode code) {
    const std::unique_ptr<CurlHop> hop = std::move(m_hop);
    emit hopEnded(hop->url(), hop->refused());
    if (code == CURLE_OK && !hop->refused() &&
        m_request.redirects == HttpRequest::RedirectPolicy::Follow &&
        m_request.method == HttpRequest::Method::Get && isRedirect(hop->status())) {
        m_spent += hop->bodySize();
        const QByteArray location = hop->location();
        m_request.url = hop->url().resolved(QUrl::fromEncoded(location));
        if (location.isEmpty())
            m_request.url = QUrl();
        return follow();
    }
    settle(hop->result(code));
}

// A complete redirect answer of a request that follows them: the next hop goes to the address
// that it names, relative to this hop's own, with what is left of the limits.
void CurlRequest::follow() {
    const QUrl& target = m_request.url;
    if (!isWebAddress(target))
        return refuse(QStringLiteral("El servicio redirigió a una dirección que no es http ni "
                                     "https."),
                      HttpResult::Cause::Scheme);
    if (m_hops >= m_request.maxRedirects)
        return refuse(
            QStringLiteral("El servicio redirigió más de %1 veces.").arg(m_request.maxRedirects),
            HttpResult::Cause::Other);
    ++m_hops;
    // The extra authority vouches for the host that it was given for, never for another one
    // that an answer names.
    if (target.host().compare(m_firstHost, Qt::CaseInsensitive) != 0)
        m_request.extraCertificates.clear();
    if (const std::optional<Refusal> refusal = refusalBeforeStart())
        return refuse(refusal->why, refusal->cause);
    startHop();
}

void CurlRequest::refuse(const QString& why, HttpResult::Cause cause) {
    HttpResult result;
    result.error = why;
    result.refused = true;
    result.cause = cause;
    settle(std::move(result));
}

// Answers the caller once; a hop still running is stopped so that its connection is free for
// the next request.
void CurlRequest::settle(HttpResult result) {
    if (m_settled)
        return;
    m_settled = true;
    if (!result.answered()) {
        result.host = m_request.url.host();
        if (result.proxy.isEmpty())
            result.proxy = m_proxy;
    }
    if (m_hop) {
        result.requestSent = m_hop->requestSent();
        m_multi->remove(m_hop->handle());
        const QUrl url = m_hop->url();
        m_hop.reset();
        emit hopEnded(url, true);
    }
    deleteLater();
    // The caller hears nothing once it is gone; the answer is then simply dropped.
    HttpTransport::Callback done = std::move(m_done);
    m_done = nullptr;
    if (m_caller && done)
        done(std::move(result));
}
