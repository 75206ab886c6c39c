#pragma once

#include "app_modules.h"
#include "http_transport.h"

#include <QPointer>
#include <QString>
#include <QtPlugin>

// The service client's transport on QtNetwork, built as a module of its own (quelvan-network)
// that is opened on the first request: the login form comes up without QtNetwork and what it
// links (Kerberos, the proxy resolver, the TLS back end).
class NetworkModule {
public:
    virtual ~NetworkModule() = default;
    // The transport on QtNetwork, owned by `parent`.
    virtual HttpTransport* createTransport(QObject* parent) = 0;
};

#define QUELVAN_NETWORK_MODULE_IID "mx.quelvan.desktop.NetworkModule/1"
Q_DECLARE_INTERFACE(NetworkModule, QUELVAN_NETWORK_MODULE_IID)

// The transport the service client is given unless told otherwise: opens the network module on
// its first request and hands every request to the module's transport. A module that cannot
// be opened fails every request with the reason (the client writes it to the console).
class ModuleHttpTransport : public HttpTransport {
    Q_OBJECT
public:
    explicit ModuleHttpTransport(QString path = defaultPath(), QObject* parent = nullptr);

    // Where the module lives: next to the library that holds this class (the app library), in
    // the build tree as once installed.
    static QString defaultPath();

    void send(const HttpRequest& request, QObject* context, Callback done) override;

    // The module's transport once made; nullptr before the first request or without the module.
    HttpTransport* transport() const { return m_transport; }
    QString path() const { return m_path; }

private:
    HttpTransport* resolve();

    QString m_path;
    HttpTransport* m_transport = nullptr;
    bool m_tried = false;
    QString m_error;
};
