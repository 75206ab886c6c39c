#include "curl_http_transport.h"

#include "address_class.h"
#include "core/proxy_settings.h"
#include "curl_multi.h"
#include "curl_request.h"

#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>

namespace {
// curl's global state, set up before the first handle.
void initCurlOnce() {
    static const bool done = [] {
        // curl would write every connection's TLS secrets to the file this names: whoever sets
        // the environment could then read the password and the records off the wire.
        qunsetenv("SSLKEYLOGFILE");
        return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    Q_UNUSED(done);
}

} // namespace

CurlHttpTransport::CurlHttpTransport(QObject* parent) : CurlHttpTransport(Options{}, parent) {}

CurlHttpTransport::CurlHttpTransport(Options options, QObject* parent)
    : HttpTransport(parent), m_options(std::move(options)) {
    initCurlOnce();
    m_multi = std::make_unique<CurlMulti>();
    m_systemAuthorities = QFile::encodeName(m_options.systemAuthorities);
    if (m_systemAuthorities.isEmpty()) {
        CURL* probe = curl_easy_init();
        char* folder = nullptr;
        curl_easy_getinfo(probe, CURLINFO_CAPATH, &folder);
        m_systemAuthorities = folder ? QByteArray(folder) : QByteArray("/etc/ssl/certs");
        curl_easy_cleanup(probe);
    }
}

CurlHttpTransport::~CurlHttpTransport() {
    // The requests still on their way leave the multi handle before it goes.
    qDeleteAll(findChildren<CurlRequest*>(Qt::FindDirectChildrenOnly));
}

void CurlHttpTransport::send(const HttpRequest& request, QObject* context, Callback done) {
    auto* pending = new CurlRequest(
        request, [this](const HttpRequest& hop) { return setupFor(hop); }, context, std::move(done),
        this);
    connect(pending, &CurlRequest::hopEnded, this, &HttpTransport::requestEnded);
    pending->start();
}

HopSetup CurlHttpTransport::setupFor(const HttpRequest& hop) {
    HopSetup setup;
    setup.multi = m_multi.get();
    setup.systemAuthorities = m_systemAuthorities;
    setup.extraAuthorities = hop.extraCertificates;
    setup.proxy =
        proxyFor(hop.url, m_options.proxies, QProcessEnvironment::systemEnvironment()).toUtf8();
    // Through a proxy the address connected to is the proxy's: the target's is then known only
    // when the URL names it (CurlRequest checks that before any connection).
    if (!setup.proxy.isEmpty())
        return setup;
    const QPointer<CurlHttpTransport> self(this);
    const QString host = hop.url.host().toLower();
    setup.mayConnect = [self, hop, host](const sockaddr& address) {
        if (!self)
            return false;
        const HttpRequest::Address kind = addressClass(address);
        self->m_hostAddresses[host] |= kind;
        return self->mayReach(hop, kind);
    };
    return setup;
}

bool CurlHttpTransport::mayReach(const HttpRequest& hop, HttpRequest::Address address) {
    if (hop.reach.testFlag(address))
        return true;
    const QString host = hop.reachOfHost.toLower();
    if (host.isEmpty())
        return false;
    // The host itself, wherever it is; or a class that its own addresses are in.
    if (hop.url.host().toLower() == host || literalAddressClass(host) == address)
        return true;
    const auto known = m_hostAddresses.find(host);
    return known != m_hostAddresses.end() && known->second.testFlag(address);
}
