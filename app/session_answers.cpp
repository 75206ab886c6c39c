/*
 * Answers session requests by passing them to the store, the navigator and the web page opener,
 * with failures going to the error log.
 */
#include "session_answers.h"

#include "core/console.h"
#include "core/registration_mode.h"
#include "core/service_client.h"
#include "core/session.h"
#include "ui/navigator.h"
#include "ui/web_page.h"

void SessionAnswers::signOut() {
    // A failed removal is logged and the route is replaced all the same.
    if (!m_session.borrar_prefs())
        m_errors.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
    m_navigator.replaceRoute(QStringLiteral("/home"));
}

void SessionAnswers::abrirliga(const QString& path) {
    openWebPage(m_urlOpener, m_client.config().httpsUrl(path), m_errors);
}

void SessionAnswers::openRegistrationScreen(const QString& code) {
    if (const RegistrationMode* mode = RegistrationMode::forCode(code))
        m_navigator.replaceRoute(mode->route);
}
