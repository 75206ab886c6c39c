#pragma once

#include <QtGlobal>

class QString;

// What the session's screens and the side menu ask of the app, which knows the routes and the
// browser; they only ask, the app answers.
class SessionActions {
public:
    virtual ~SessionActions() = default;
    // Removes the signed-in employee and replaces the stack by the login screen.
    virtual void signOut() = 0;
    // Opens the page at `path` on the service host, over HTTPS, in the browser: the privacy
    // policy, the staff discounts.
    virtual void abrirliga(const QString& path) = 0;
    // Replaces the stack by the registration screen of the mode stored as `code`; any other
    // text ("", "5", " 1") opens nothing.
    virtual void openRegistrationScreen(const QString& code) = 0;

protected:
    SessionActions() = default;
    Q_DISABLE_COPY_MOVE(SessionActions)
};
