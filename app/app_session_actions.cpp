#include "app_session_actions.h"

#include "core/console.h"
#include "core/service_client.h"
#include "core/session.h"
#include "registration/screen_mode.h"
#include "ui/navigator.h"
#include "ui/web_page.h"

void AppSessionActions::signOut() {
    if (!m_session.borrar_prefs())
        m_console.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
    m_navigator.replaceRoute(QStringLiteral("/home"));
}

void AppSessionActions::abrirliga() {
    openWebPage(m_urlOpener, m_client.config().httpsUrl(paths::privacy), m_console);
}

void AppSessionActions::openRegistrationScreen(const RegistrationMode& mode) {
    if (const ScreenMode* screen = ScreenMode::of(&mode))
        m_navigator.replaceRoute(screen->route);
}
