/*
 * Maps each LocationPermission to a fixed text. The switch has no default, so compilers can warn
 * of an unhandled enumerator; a value outside the enum gives a null QString.
 */
#include "geolocation_service.h"

QString permissionName(LocationPermission permission) {
    switch (permission) {
    case LocationPermission::Denied:
        return QStringLiteral("denied");
    case LocationPermission::DeniedForever:
        return QStringLiteral("deniedForever");
    case LocationPermission::WhileInUse:
        return QStringLiteral("whileInUse");
    case LocationPermission::Always:
        return QStringLiteral("always");
    case LocationPermission::UnableToDetermine:
        return QStringLiteral("unableToDetermine");
    }
    return QString();
}
