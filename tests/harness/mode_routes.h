#pragma once

// The registration modes as the tests expect them: the code stored under "tipo_checador" and
// the route of the screen that it opens. Written out here rather than read from the app's own
// tables, so that a test of those tables compares them with what they must be.

#include <QList>
#include <QString>

namespace mode_routes {

struct ModeRoute {
    QString code;
    QString route;
};

inline const QList<ModeRoute> all{
    {QStringLiteral("1"), QStringLiteral("/completo")},
    {QStringLiteral("2"), QStringLiteral("/sinfoto")},
    {QStringLiteral("3"), QStringLiteral("/sinubicacion")},
    {QStringLiteral("4"), QStringLiteral("/sinnada")},
};

// The code of the mode whose screen `route` names; empty for any other route.
inline QString codeOf(const QString& route) {
    for (const ModeRoute& mode : all)
        if (mode.route == route)
            return mode.code;
    return QString();
}

// The route of the screen of the mode `code`.
inline QString routeOf(const QString& code) {
    for (const ModeRoute& mode : all)
        if (mode.code == code)
            return mode.route;
    return QString();
}

} // namespace mode_routes
