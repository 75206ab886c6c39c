/*
 * Opens the network module on the first request and hands requests to the transport it makes;
 * without one, a request still ends through its callback, with a refused result.
 */
#include "network_module.h"

#include <QTimer>

ModuleHttpTransport::ModuleHttpTransport(QString path, QObject* parent)
    : HttpTransport(parent), m_path(std::move(path)) {}

QString ModuleHttpTransport::defaultPath() {
    return moduleNextToAppLibrary(QStringLiteral(QUELVAN_NETWORK_MODULE_FILE));
}

HttpTransport* ModuleHttpTransport::resolve() {
    if (m_tried)
        return m_transport;
    // Set before the module is opened, so a failed load is not tried again and its m_error serves
    // the later requests.
    m_tried = true;
    QObject* instance = openModule(m_path, this, &m_error);
    if (auto* module = qobject_cast<NetworkModule*>(instance)) {
        m_transport = module->createTransport(this);
        connect(m_transport, &HttpTransport::requestEnded, this, &HttpTransport::requestEnded);
    } else {
        if (instance)
            m_error = QStringLiteral("no es un módulo de red");
    }
    return m_transport;
}

void ModuleHttpTransport::send(const HttpRequest& request, QObject* context, Callback done) {
    if (HttpTransport* transport = resolve()) {
        transport->send(request, context, std::move(done));
        return;
    }
    HttpResult result;
    result.refused = true;
    result.error =
        QStringLiteral("No se pudo cargar el módulo de red %1: %2.").arg(m_path, m_error);
    QPointer<QObject> caller(context);
    // The refusal arrives from the event loop, after send has returned, and is dropped if the
    // context has gone by then.
    QTimer::singleShot(0, this, [caller, result, done = std::move(done)] {
        if (caller)
            done(result);
    });
}
