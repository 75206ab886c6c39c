#include "network_module.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QTimer>

ModuleHttpTransport::ModuleHttpTransport(QString path, QObject* parent)
    : HttpTransport(parent), m_path(std::move(path)) {}

QString moduleNextToAppLibrary(const QString& fileName) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleNextToAppLibrary), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + u'/' + fileName;
    return QCoreApplication::applicationDirPath() + u'/' + fileName;
}

QString ModuleHttpTransport::defaultPath() {
    return moduleNextToAppLibrary(QStringLiteral(QUELVAN_NETWORK_MODULE_FILE));
}

HttpTransport* ModuleHttpTransport::resolve() {
    if (m_tried)
        return m_transport;
    m_tried = true;
    // Never unloaded: the transport it made lives until the end of the run.
    m_loader = new QPluginLoader(m_path, this);
    QObject* instance = m_loader->instance();
    if (auto* module = qobject_cast<NetworkModule*>(instance)) {
        m_transport = module->createTransport(this);
        connect(m_transport, &HttpTransport::requestEnded, this, &HttpTransport::requestEnded);
    } else {
        m_error = instance ? QStringLiteral("no es un módulo de red") : m_loader->errorString();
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
    QTimer::singleShot(0, this, [caller, result, done = std::move(done)] {
        if (caller)
            done(result);
    });
}
