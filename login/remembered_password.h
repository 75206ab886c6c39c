#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QObject>
#include <QString>

class CredentialStore;
class SessionStore;

// The remembered password: one item of the credential store under the account "password",
// never a value of the preference store. An older version of the app kept it as the
// preference key "password"; reading moves such a key into the credential store.
namespace remembered_password {

inline const QString account = QStringLiteral("password");
// How long the credential store may take to answer. A store that does not answer by then is
// taken as unreachable, so that signing in never waits on it for ever.
inline constexpr std::chrono::milliseconds kWaitLimit{10'000};
// How long the login form waits for the remembered password before it shows itself without
// it. A locked keyring asks the employee to unlock it, which may take much longer; the
// password that then comes fills the form (see `read`'s `late`).
inline constexpr std::chrono::milliseconds kFormWaitLimit{3'000};

struct Result {
    std::optional<QString> password; // absent: nothing remembered
    QString error; // non-empty when the credential store could not be used; never the password
    bool unanswered = false; // the store had not answered within the limit: it may still
};

// Reads the remembered password. When the credential item is absent and the session store
// holds an old non-empty "password", that text is written to the credential store and used. Any
// old key is taken out of the preference store (SessionStore::takeOldPassword), whether it was
// moved or not:
// the settings file never keeps the password, even when the credential store is unreachable
// (the old text is then still used for this reading, but is not remembered).
// A store that has not answered within `limit` is answered for (`unanswered`); its own answer,
// when it comes after all, goes to `late` if given.
void read(SessionStore* session, CredentialStore* credentials, QObject* context,
          std::function<void(Result)> done, std::chrono::milliseconds limit = kWaitLimit,
          std::function<void(Result)> late = {});

// Remembers `password` (remember on) or deletes the item (remember off). `done` receives ""
// on success, otherwise why the credential store refused.
void store(CredentialStore* credentials, const QString& password, bool remember, QObject* context,
           std::function<void(QString error)> done, std::chrono::milliseconds limit = kWaitLimit);

// The one console line for a credential store that cannot be used.
QString unavailableLine(const QString& error);

} // namespace remembered_password
