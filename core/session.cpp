/*
 * Keeps the session, the sign-in fields and the company design as texts in a preference store.
 * Reads are queued on the event loop and hand their result to a callback, while writes run at once
 * and flush key by key. Saves that span several keys gather the results and emit one signal if a
 * flush failed. Without a store, reads give empty or absent values and writes count as successful.
 */
#include "session.h"

#include "console.h"
#include "platform/preference_store.h"
#include "preference_keys.h"
#include "registration_mode.h"

#include <QTimer>

StoredMode StoredMode::fromCode(const QString& code) {
    return StoredMode{code, RegistrationMode::forCode(code)};
}

SessionStore::SessionStore(PreferenceStore* store, Console& console, QObject* parent)
    : QObject(parent), m_store(store), m_console(console) {}

QString SessionStore::text(const QString& key) const {
    return m_store ? m_store->text(key) : QString();
}

void SessionStore::read(QObject* context, std::function<void(Session)> done) const {
    // The zero delay makes the callback run after read() has returned, and Qt drops it if context
    // is destroyed first. The lambda also uses this object, which must still exist when the timer
    // fires.
    QTimer::singleShot(0, context, [this, done = std::move(done)] {
        Session session;
        session.sucursal = text(keys::sucursal);
        session.nsucursal = text(keys::nsucursal);
        session.usuario = text(keys::usuario);
        session.mode = StoredMode::fromCode(text(keys::tipo_checador));
        done(session);
    });
}

void SessionStore::readSignIn(QObject* context, std::function<void(StoredSignIn)> done) const {
    QTimer::singleShot(0, context, [this, done = std::move(done)] {
        auto read = [this](const QString& key) {
            // Passes the optional through, unlike text(), so an absent key stays distinct from a
            // stored empty text.
            return m_store ? m_store->read(key) : std::nullopt;
        };
        done(StoredSignIn{read(keys::correo), read(keys::idempresa), read(keys::usuario),
                          read(keys::tipo_checador)});
    });
}

void SessionStore::ver_diseno(QObject* context, std::function<void(Diseno)> done) const {
    QTimer::singleShot(0, context, [this, done = std::move(done)] {
        done(Diseno::fromStored(text(keys::cfondo), text(keys::cboton), text(keys::ctxtboton),
                                text(keys::ciconos), text(keys::imglogin), text(keys::imglogo)));
    });
}

bool SessionStore::store(const QString& key, const QString& value) {
    if (!m_store)
        return true;
    m_store->write(key, value);
    // A failed flush does not undo the write above.
    if (m_store->flush())
        return true;
    m_console.line(QStringLiteral("No se pudo guardar la preferencia ") + key);
    return false;
}

void SessionStore::rememberUser(const QString& correo) {
    store(keys::correo, correo);
}

void SessionStore::rememberCompany(const QString& idempresa) {
    store(keys::idempresa, idempresa);
}

void SessionStore::saveSignIn(const QString& usuario, const DesignTexts& design) {
    // Every key is written, whatever the one before it did: this run keeps them all.
    bool saved = store(keys::usuario, usuario);
    // The &= operator evaluates its right side even when saved is already false, where && would
    // skip the remaining writes. If only cfondo fails, the other five are still stored and
    // notSaved() is emitted once.
    saved &= store(keys::cfondo, design.cfondo);
    saved &= store(keys::cboton, design.cboton);
    saved &= store(keys::ctxtboton, design.ctxtboton);
    saved &= store(keys::ciconos, design.ciconos);
    saved &= store(keys::imglogin, design.imglogin);
    saved &= store(keys::imglogo, design.imglogo);
    if (!saved)
        emit notSaved();
}

void SessionStore::saveBranch(const QString& mode, const QString& sucursal,
                              const QString& nsucursal) {
    bool saved = store(keys::tipo_checador, mode);
    saved &= store(keys::sucursal, sucursal);
    saved &= store(keys::nsucursal, nsucursal);
    if (!saved)
        emit notSaved();
}

bool SessionStore::borrar_prefs() {
    if (!m_store)
        return true;
    // Read before the removal, because the value is needed to put the employee back if the flush
    // fails.
    const std::optional<QString> usuario = m_store->read(keys::usuario);
    m_store->remove(keys::usuario);
    if (m_store->flush())
        return true;
    // The disk still holds the employee, and the next start would open their screen: this run
    // goes on with them too, rather than show a sign-out that did not happen.
    if (usuario)
        m_store->write(keys::usuario, *usuario);
    return false;
}

std::optional<QString> SessionStore::takeOldPassword() {
    if (!m_store)
        return std::nullopt;
    std::optional<QString> old = m_store->read(keys::password);
    // Tests for presence, not content: an empty stored password is removed and returned too, while
    // an absent key causes no flush.
    if (old) {
        m_store->remove(keys::password);
        m_store->flush();
    }
    return old;
}
