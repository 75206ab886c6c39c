/*
 * Builds the table that maps each route name to a function making its screen. Nothing is
 * constructed here: a screen comes into being when the navigator calls its factory. The factories
 * keep a reference to the context, which must outlive the table.
 */
#include "routes.h"

#include "core/registration_mode.h"
#include "information/beneficios.h"
#include "information/calendario.h"
#include "information/perfil.h"
#include "login/home.h"
#include "registration/completo.h"
#include "registration/sinfoto.h"
#include "registration/sinnada.h"
#include "registration/sinubicacion.h"
#include "ui/app_context.h"

#include <QWidget>

QHash<QString, Navigator::Factory> routeTable(AppContext& context) {
    QHash<QString, Navigator::Factory> routes;
    routes.insert(QStringLiteral("/home"), [&context] { return new Home(context); });
    routes.insert(QStringLiteral("/perfil"), [&context] { return new Perfil(context); });
    routes.insert(QStringLiteral("/beneficios"), [&context] { return new Beneficios(context); });
    routes.insert(QStringLiteral("/calendario"), [&context] { return new Calendario(context); });
    // The registration keys come from the modes themselves, the same `route` that
    // openRegistrationScreen() hands to the navigator, so the two cannot drift apart.
    routes.insert(RegistrationMode::completo().route, [&context] { return new Completo(context); });
    routes.insert(RegistrationMode::sinFoto().route, [&context] { return new SinFoto(context); });
    routes.insert(RegistrationMode::sinUbicacion().route,
                  [&context] { return new SinUbicacion(context); });
    routes.insert(RegistrationMode::sinNada().route, [&context] { return new SinNada(context); });
    return routes;
}
