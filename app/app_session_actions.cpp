/*
 * Carries out the session requests of the screens by changing the session store first and the
 * navigator's routes after it. A failed removal stops before the route changes, so the current
 * screen stays under the message. A failed write reported by the store's signal takes another
 * path: it is put off to the event loop and merged with others still waiting.
 */
#include "app_session_actions.h"

#include "core/console.h"
#include "core/registration_mode.h"
#include "core/service_client.h"
#include "core/session.h"
#include "ui/app_title.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/web_page.h"

#include <QTimer>

namespace {
const QString kNotClosed = QStringLiteral("No se pudo cerrar la sesión: no se pudo guardar en este "
                                          "equipo. Sigue con la sesión iniciada.");
const QString kNotSaved = QStringLiteral("No se pudo guardar la sesión en este equipo. Sigue con "
                                         "la sesión iniciada hasta cerrar la aplicación, pero no "
                                         "se recordará.");

void tell(Navigator& navigator, const QString& text) {
    showModalDialog(navigator, appTitle, text, {QStringLiteral("Aceptar")},
                    Navigator::OutsideClick::Ignored);
}
} // namespace

AppSessionActions::AppSessionActions(SessionStore& session, Navigator& navigator,
                                     const ServiceClient& client, UrlOpener* urlOpener,
                                     Console& console)
    : m_session(session), m_navigator(navigator), m_client(client), m_urlOpener(urlOpener),
      m_console(console) {
    // The navigator is the connection's context, so the connection ends when it is destroyed. The
    // lambda holds `this`, so this object must stay alive while both the store and the navigator
    // exist.
    QObject::connect(&m_session, &SessionStore::notSaved, &m_navigator, [this] { sayNotSaved(); });
}

void AppSessionActions::signOut() {
    if (!m_session.borrar_prefs()) {
        m_console.unhandled(QStringLiteral("No se pudo guardar la sesión cerrada"));
        tell(m_navigator, kNotClosed);
        return;
    }
    m_navigator.replaceRoute(QStringLiteral("/home"));
}

void AppSessionActions::sayNotSaved() {
    // Two failed writes before the timer fires give one dialog: the second finds the flag set and
    // returns.
    if (m_notSavedPending)
        return;
    m_notSavedPending = true;
    // The sign-in goes on to the branch list or the registration screen in the same step, and
    // a stack replaced by a route drops the dialogs on it: the message waits for that step.
    QTimer::singleShot(0, &m_navigator, [this] {
        // Cleared before the dialog opens, so a write that fails later queues a message of its
        // own.
        m_notSavedPending = false;
        tell(m_navigator, kNotSaved);
    });
}

void AppSessionActions::abrirliga(const QString& path) {
    openWebPage(m_urlOpener, m_client.config().httpsUrl(path), m_console);
}

void AppSessionActions::openRegistrationScreen(const QString& code) {
    // A code that matches no mode gives null, and the current screen stays.
    if (const RegistrationMode* mode = RegistrationMode::forCode(code))
        m_navigator.replaceRoute(mode->route);
}
