#pragma once

#include "core/http_transport.h"
#include "core/proxy_settings.h"
#include "curl_hop.h"

#include <map>
#include <memory>
#include <QByteArray>
#include <QString>

class CurlMulti;

// The transport on libcurl: one multi handle driven by the event loop of the thread that made
// the transport, one easy handle per hop (CurlHop), one small object per request that holds its
// limits and follows its redirects (CurlRequest). No cookies, cache, HSTS or alternative
// services; HTTP/1.1 only; https only unless a request allows http; a fresh connection,
// closed after its answer, for every POST.
class CurlHttpTransport : public HttpTransport {
    Q_OBJECT
public:
    struct Options {
        // The site's proxy and the hosts that go around it; the environment's variables, as
        // curl reads them (https_proxy, http_proxy, ALL_PROXY, NO_PROXY), win over them unless
        // they are locked. The transport chooses each hop's proxy itself (proxyFor).
        ProxySettings proxies;
        // The system's authorities, a folder of PEM files by their hashed names (as
        // `openssl rehash` makes it); empty: the one libcurl was built with. A request's extra
        // certificates are trusted beside these, never instead.
        QString systemAuthorities{};
    };

    explicit CurlHttpTransport(QObject* parent = nullptr);
    explicit CurlHttpTransport(Options options, QObject* parent = nullptr);
    ~CurlHttpTransport() override;

    void send(const HttpRequest& request, QObject* context, Callback done) override;

private:
    HopSetup setupFor(const HttpRequest& hop);
    bool mayReach(const HttpRequest& hop, HttpRequest::Address address);

    Options m_options;
    QByteArray m_systemAuthorities;
    std::unique_ptr<CurlMulti> m_multi;
    // The classes of address each host name has been reached at, for the requests that may
    // reach what a named host reaches.
    std::map<QString, HttpRequest::Addresses> m_hostAddresses;
};
