#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

// The registry that the host fills with the native services before the app library starts.
// Services are registered under a name, in order; the app library asks for them by name and
// interface. The registry does not own the services.
class PluginRegistry {
public:
    // Registers a service under a name. A name registered twice or a null service fails with a
    // description in `error`.
    bool registerService(const QString& name, QObject* service, QString* error = nullptr);

    QObject* service(const QString& name) const;
    template <class T> T* get(const QString& name) const { return qobject_cast<T*>(service(name)); }

    // Names in the order in which they were registered.
    QStringList registrationOrder() const { return m_order; }

private:
    QHash<QString, QPointer<QObject>> m_services;
    QStringList m_order;
};

// The registration names of the native services.
namespace services {
inline constexpr auto camera = "camera";
inline constexpr auto geolocation = "geolocation";
inline constexpr auto location = "location";
inline constexpr auto folder = "folder";
inline constexpr auto screen = "screen";
inline constexpr auto preferences = "preferences";
inline constexpr auto urlOpener = "url_opener";
inline constexpr auto window = "window";
inline constexpr auto credentials = "credentials";
} // namespace services
