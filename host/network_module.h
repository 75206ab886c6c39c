#pragma once

#include <QtPlugin>

class HttpTransport;
class QObject;
struct ProxySettings;

// The service client's transport, built as a module of its own (quelvan-network) that the host
// opens on the first request: the login form comes up without the network libraries and what
// they pull in (TLS, Kerberos, the resolver, proxies).
class NetworkModule {
public:
    virtual ~NetworkModule() = default;
    // A transport owned by `parent`, through the proxies `proxies` names.
    virtual HttpTransport* createTransport(QObject* parent, const ProxySettings& proxies) = 0;

protected:
    NetworkModule() = default;
    Q_DISABLE_COPY_MOVE(NetworkModule)
};

#define QUELVAN_NETWORK_MODULE_IID "mx.quelvan.desktop.NetworkModule/1"
Q_DECLARE_INTERFACE(NetworkModule, QUELVAN_NETWORK_MODULE_IID)
