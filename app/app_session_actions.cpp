#include "app_session_actions.h"

#include "core/console.h"
#include "core/registration_mode.h"
#include "core/service_client.h"
#include "core/session.h"
#include "ui/navigator.h"
#include "ui/web_page.h"

void AppSessionActions::signOut() {
    if (!m_session.borrar_prefs())
        m_console.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
    m_navigator.replaceRoute(QStringLiteral("/home"));
}

void AppSessionActions::abrirliga(const QString& path) {
    openWebPage(m_urlOpener, m_client.config().httpsUrl(path), m_console);
}

void AppSessionActions::openRegistrationScreen(const QString& code) {
    if (const RegistrationMode* mode = RegistrationMode::forCode(code))
        m_navigator.replaceRoute(mode->route);
}
