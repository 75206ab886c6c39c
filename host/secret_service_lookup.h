#pragma once

#include <functional>
#include <QObject>
#include <QString>

// Reads one password item of the freedesktop Secret Service straight over the session bus, as
// QtKeychain stores it through libsecret (attributes "user" = the account, "server" = the
// service, "type" = "plaintext"). Reading the remembered password is the one thing the login
// screen asks of the credential store before it shows the form; through QtDBus, which the
// process has loaded already, it costs its D-Bus calls alone, where libsecret would first load
// itself, GIO, GObject and what they link (some 2.6 MB and 3 ms of every start). Writing and
// deleting stay with QtKeychain.
namespace secret_service {

struct Lookup {
    enum class Outcome {
        Found,    // value holds the secret
        Absent,   // the service holds no such item
        HandOver, // only a locked item, or an answer this reader does not take: ask QtKeychain,
                  // which can unlock the collection
        Failed,   // the session bus or the service could not be reached; error says why
    };
    Outcome outcome = Outcome::Failed;
    QString value;
    QString error;
};

// Whether QtKeychain keeps its items in the Secret Service on this desktop. It does everywhere
// but in KDE sessions, where it prefers KWallet's own interface; this follows its choice of
// desktop from the same variables.
bool keychainUsesSecretService();

// Looks the item up and answers once, on the UI thread, unless `context` has been destroyed
// by then. The session bus is connected on a worker thread: connecting waits for the bus.
void lookUp(const QString& service, const QString& account, QObject* context,
            std::function<void(Lookup)> done);

} // namespace secret_service
