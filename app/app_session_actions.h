#pragma once

#include "ui/session_actions.h"

class Console;
class Navigator;
class ServiceClient;
class SessionStore;
class UrlOpener;

// The app's handling of what the session's screens and the side menu ask: signing out, the
// privacy policy, and the registration screen of a mode. A session write that did not reach the
// disk is said in a message dialog above whatever the step that wrote it opened.
class AppSessionActions : public SessionActions {
public:
    AppSessionActions(SessionStore& session, Navigator& navigator, const ServiceClient& client,
                      UrlOpener* urlOpener, Console& console);

    // Removes the stored employee, and nothing else, then replaces the stack by "/home". The
    // login screen reads the store when it opens: "usuario" is gone by then. A removal that did
    // not reach the disk leaves the employee where they are, signed in, and says so.
    void signOut() override;
    // Opens "https://<host><path>" in the browser; an opener that cannot open it leaves an
    // unhandled error, and nothing is shown.
    void abrirliga(const QString& path) override;
    void openRegistrationScreen(const QString& code) override;

private:
    // Says, once the current step has opened its screen, that the session is kept for this run
    // only; one message for all the writes of one step.
    void sayNotSaved();

    SessionStore& m_session;
    Navigator& m_navigator;
    const ServiceClient& m_client;
    UrlOpener* m_urlOpener;
    Console& m_console;
    bool m_notSavedPending = false;
};
