#pragma once

#include "ui/session_actions.h"

class Console;
class Navigator;
class ServiceClient;
class SessionStore;
class UrlOpener;

// The app's handling of what the session's screens and the side menu ask: signing out, the
// privacy policy, and the registration screen of a mode.
class AppSessionActions : public SessionActions {
public:
    AppSessionActions(SessionStore& session, Navigator& navigator, const ServiceClient& client,
                      UrlOpener* urlOpener, Console& console)
        : m_session(session), m_navigator(navigator), m_client(client), m_urlOpener(urlOpener),
          m_console(console) {}

    // Removes the stored employee, and nothing else, then replaces the stack by "/home". The
    // login screen reads the store when it opens: "usuario" is gone by then.
    void signOut() override;
    // Opens "https://<host><path>" in the browser; an opener that cannot open it leaves an
    // unhandled error, and nothing is shown.
    void abrirliga(const QString& path) override;
    void openRegistrationScreen(const QString& code) override;

private:
    SessionStore& m_session;
    Navigator& m_navigator;
    const ServiceClient& m_client;
    UrlOpener* m_urlOpener;
    Console& m_console;
};
