#include "session_answers.h"

#include "core/console.h"
#include "core/platform/url_opener.h"
#include "core/service_client.h"
#include "core/session.h"
#include "registration/screen_mode.h"
#include "ui/navigator.h"

void SessionAnswers::signOut() {
    if (!m_session.borrar_prefs())
        m_errors.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
    m_navigator.replaceRoute(QStringLiteral("/home"));
}

void SessionAnswers::abrirliga() {
    const QUrl url = m_client.config().httpsUrl(paths::privacy);
    UrlOpener* opener = m_urlOpener;
    if (opener && opener->canOpen(url)) {
        opener->open(url);
        return;
    }
    m_errors.unhandled(QStringLiteral("Could not launch ") + url.toString());
}

void SessionAnswers::openRegistrationScreen(const RegistrationMode& mode) {
    if (const ScreenMode* screen = ScreenMode::of(&mode))
        m_navigator.replaceRoute(screen->route);
}
