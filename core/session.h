#pragma once

#include "diseno.h"
#include "sign_in_answer.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>

class Console;
class PreferenceStore;
struct RegistrationMode;

// The registration mode as the session holds it: the stored "tipo_checador" text, which the
// record sends back unchanged as value7, and the mode it names.
struct StoredMode {
    QString code;
    // The mode whose code is exactly `code`; nullptr for any other text ("", "5", " 1").
    const RegistrationMode* mode = nullptr;

    static StoredMode fromCode(const QString& code);
};

// The signed-in session as the store keeps it. Absent values read as "".
struct Session {
    QString usuario;   // the employee; a non-empty value marks a signed-in session
    QString sucursal;  // the branch identifier, sent with every record
    QString nsucursal; // the branch's display name
    StoredMode mode;
};

// What the login screen reads when it opens: the remembered sign-in fields (absent is not "")
// and the stored session.
struct StoredSignIn {
    std::optional<QString> correo;
    std::optional<QString> idempresa;
    std::optional<QString> usuario;
    std::optional<QString> modeCode;
};

// The one owner of the session and the company design in the preference store: the only code
// that knows the preference keys. Reads answer on the event loop, and only while `context`
// lives; each write is flushed at once, and a write the store refuses writes one console line.
// A sign-in or a branch choice that did not reach the disk is said by notSaved(); a sign-out that
// did not keeps the employee, as the disk still does. A missing preference store reads as a fresh
// one and writes nothing.
class SessionStore : public QObject {
    Q_OBJECT
public:
    SessionStore(PreferenceStore* store, Console& console, QObject* parent = nullptr);

    // The employee, the branch and the mode.
    void read(QObject* context, std::function<void(Session)> done) const;
    // The login screen's values.
    void readSignIn(QObject* context, std::function<void(StoredSignIn)> done) const;
    // Reads the six design keys: a key that holds a non-empty text replaces its default.
    void ver_diseno(QObject* context, std::function<void(Diseno)> done) const;

    // The remembered sign-in fields: the typed texts, or "" when the remember option is off.
    void rememberUser(const QString& correo);
    void rememberCompany(const QString& idempresa);
    // A successful sign-in: the employee, then the four colours and the two images, in order.
    // Kept for this run even when the disk refused them.
    void saveSignIn(const QString& usuario, const DesignTexts& design);
    // The chosen mode, branch and branch name, in this order; as saveSignIn.
    void saveBranch(const QString& mode, const QString& sucursal, const QString& nsucursal);
    // Signing out: removes the employee and nothing else. False when the removal did not reach
    // the disk: the employee then stays signed in, in this run too.
    bool borrar_prefs();

    // The "password" key that an earlier version of the app kept in the preference store:
    // taken out of it for good (removed and flushed), and answered once.
    std::optional<QString> takeOldPassword();

signals:
    // A sign-in or a branch choice was kept for this run only: the next start will not find it.
    void notSaved();

private:
    // False when the write did not reach the disk.
    bool store(const QString& key, const QString& value);
    QString text(const QString& key) const;

    PreferenceStore* m_store;
    Console& m_console;
};
