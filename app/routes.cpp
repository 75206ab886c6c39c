#include "routes.h"

#include "app_context.h"

#include <QWidget>

QHash<QString, Navigator::Factory> routeTable(AppContext& context) {
    Q_UNUSED(context);
    QHash<QString, Navigator::Factory> routes;
    routes.insert(QStringLiteral("/home"), [] { return new QWidget; });
    return routes;
}
