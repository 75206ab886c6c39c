#include "routes.h"

#include "ui/app_context.h"
#include "session/home.h"
#include "information/beneficios.h"
#include "information/calendario.h"
#include "information/perfil.h"
#include "registration/completo.h"
#include "registration/sinfoto.h"
#include "registration/sinnada.h"
#include "registration/sinubicacion.h"

#include <QWidget>

QHash<QString, Navigator::Factory> routeTable(AppContext& context) {
    Q_UNUSED(context);
    QHash<QString, Navigator::Factory> routes;
    routes.insert(QStringLiteral("/home"), [&context] { return new Home(context); });
    routes.insert(QStringLiteral("/perfil"), [&context] { return new Perfil(context); });
    routes.insert(QStringLiteral("/beneficios"), [&context] { return new Beneficios(context); });
    routes.insert(QStringLiteral("/calendario"), [&context] { return new Calendario(context); });
    routes.insert(QStringLiteral("/completo"), [&context] { return new Completo(context); });
    routes.insert(QStringLiteral("/sinfoto"), [&context] { return new SinFoto(context); });
    routes.insert(QStringLiteral("/sinubicacion"),
                  [&context] { return new SinUbicacion(context); });
    routes.insert(QStringLiteral("/sinnada"), [&context] { return new SinNada(context); });
    return routes;
}
