#pragma once

#include "core/http_transport.h"
#include "core/proxy_settings.h"
#include "module_loader.h"

#include <QPointer>

class Console;
class NetworkModule;

// Opens the network module (network_module.h) once, on the first call of module(). A module
// that is refused or cannot be opened writes one console line with its path and the reason,
// and every request then fails for the rest of the run.
class NetworkModuleLoader : public ModuleLoader {
    Q_OBJECT
public:
    // `path` is the module's file; `console` may be null.
    NetworkModuleLoader(QString path, Console* console, QObject* parent = nullptr);

    // Where the module lives: next to the app library, in the build tree as once installed.
    static QString defaultPath();

    // The module, opened on the first call; nullptr when it cannot be opened.
    NetworkModule* module();

private:
    QPointer<Console> m_console;
};

// The transport the app is given: opens the network module on the first request and hands
// every request to the module's transport. Without the module, each request fails on the event
// loop, as one whose connection could not be made.
class LazyTransport : public HttpTransport {
    Q_OBJECT
public:
    // The module's transport goes through the proxies `proxies` names.
    LazyTransport(NetworkModuleLoader* loader, ProxySettings proxies, QObject* parent = nullptr);

    void send(const HttpRequest& request, QObject* context, Callback done) override;

    // The module's transport once made; nullptr before the first request or without the module.
    HttpTransport* transport() const { return m_transport; }

private:
    HttpTransport* resolve();

    QPointer<NetworkModuleLoader> m_loader;
    ProxySettings m_proxies;
    HttpTransport* m_transport = nullptr;
};
