#include "session_answers.h"

#include "core/console.h"
#include "core/service_client.h"
#include "core/session.h"
#include "registration/screen_mode.h"
#include "ui/navigator.h"
#include "ui/web_page.h"

void SessionAnswers::signOut() {
    if (!m_session.borrar_prefs())
        m_console.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
    m_navigator.replaceRoute(QStringLiteral("/home"));
}

void SessionAnswers::abrirliga() {
    openWebPage(m_urlOpener, m_client.config().httpsUrl(paths::privacy), m_console);
}

void SessionAnswers::openRegistrationScreen(const RegistrationMode& mode) {
    if (const ScreenMode* screen = ScreenMode::of(&mode))
        m_navigator.replaceRoute(screen->route);
}
