/*
 * Puts off opening the network module until the first send(). resolve() has the module make a
 * transport with the stored proxies, keeps it and reuses it for later requests. When there is
 * none, send() answers with a result that carries only an error text.
 */
#include "lazy_transport.h"

#include "core/console.h"
#include "network_module.h"

NetworkModuleLoader::NetworkModuleLoader(QString path, Console* console, QObject* parent)
    : ModuleLoader(std::move(path), parent), m_console(console) {}

QString NetworkModuleLoader::defaultPath() {
    return pathNextToApp(QStringLiteral(QUELVAN_NETWORK_MODULE_FILE));
}

NetworkModule* NetworkModuleLoader::module() {
    return qobject_cast<NetworkModule*>(instanceOfKind(
        [](QObject* opened) { return qobject_cast<NetworkModule*>(opened) != nullptr; },
        QStringLiteral("no es un módulo de red"), m_console,
        QStringLiteral("No se pudo cargar el módulo de red %1: %2. No se puede hablar con el "
                       "servicio.")));
}

LazyTransport::LazyTransport(NetworkModuleLoader* loader, ProxySettings proxies, QObject* parent)
    : HttpTransport(parent), m_loader(loader), m_proxies(std::move(proxies)) {}

HttpTransport* LazyTransport::resolve() {
    // A failure is not remembered here: `m_transport` stays null and the next request asks the
    // loader again.
    if (!m_transport && m_loader) {
        if (NetworkModule* module = m_loader->module()) {
            m_transport = module->createTransport(this, m_proxies);
            // Listeners connect to this object, so the inner transport's signal is passed on to
            // them. Connecting where the transport is made keeps it to one connection; a second
            // would announce each ended request twice.
            connect(m_transport, &HttpTransport::requestEnded, this, &HttpTransport::requestEnded);
        }
    }
    return m_transport;
}

void LazyTransport::send(const HttpRequest& request, QObject* context, Callback done) {
    if (HttpTransport* transport = resolve()) {
        transport->send(request, context, std::move(done));
        return;
    }
    HttpResult failed;
    failed.error = QStringLiteral("el módulo de red no está disponible");
    answerLater(context, std::move(done), failed);
}
