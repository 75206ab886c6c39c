#pragma once

#include <QtGlobal>

struct RegistrationMode;

// What the session's screens and the side menu ask of the app, which knows the routes and the
// browser; they only ask, the app answers.
class SessionActions {
public:
    virtual ~SessionActions() = default;
    // Removes the signed-in employee and replaces the stack by the login screen.
    virtual void signOut() = 0;
    // Opens the privacy policy in the browser.
    virtual void abrirliga() = 0;
    // Replaces the stack by the registration screen of `mode`.
    virtual void openRegistrationScreen(const RegistrationMode& mode) = 0;

protected:
    SessionActions() = default;
    Q_DISABLE_COPY_MOVE(SessionActions)
};
