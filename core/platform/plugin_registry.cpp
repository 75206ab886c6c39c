/*
 * Holds services by name through QPointer, so a lookup gives null for an unknown name and for a
 * destroyed service, whose name nevertheless stays taken.
 */
#include "plugin_registry.h"

bool PluginRegistry::registerService(const QString& name, QObject* service, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!service)
        return fail(QStringLiteral("no implementation"));
    if (m_services.contains(name))
        return fail(QStringLiteral("already registered"));
    m_services.insert(name, service);
    m_order.append(name);
    return true;
}

QObject* PluginRegistry::service(const QString& name) const {
    return m_services.value(name).data();
}
