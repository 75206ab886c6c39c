#pragma once

#include "ui/session_actions.h"

class ErrorLog;
class Navigator;
class ServiceClient;
class SessionStore;
class UrlOpener;

// The app's answers to what the session's screens and the side menu ask: signing out, the
// privacy policy, and the registration screen of a mode.
class SessionAnswers : public SessionActions {
public:
    SessionAnswers(SessionStore& session, Navigator& navigator, const ServiceClient& client,
                   UrlOpener* urlOpener, ErrorLog& errors)
        : m_session(session), m_navigator(navigator), m_client(client), m_urlOpener(urlOpener),
          m_errors(errors) {}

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
    ErrorLog& m_errors;
};
