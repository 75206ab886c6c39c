#pragma once

// What the side menu asks of the app; the menu only asks, the app answers.
class SessionActions {
public:
    virtual ~SessionActions() = default;
    // Removes the signed-in employee and replaces the stack by the login screen.
    virtual void signOut() = 0;
    // Opens the privacy policy in the browser.
    virtual void abrirliga() = 0;
};
