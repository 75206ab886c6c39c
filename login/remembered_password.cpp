#include "remembered_password.h"

#include "core/platform/credential_store.h"
#include "core/session.h"

#include <QTimer>

namespace remembered_password {
namespace {
const QString kNoStore = QStringLiteral("no hay almacén de credenciales");

// Takes an old "password" key out of the preference store for good.
std::optional<QString> takeOldKey(SessionStore* session) {
    return session ? session->takeOldPassword() : std::nullopt;
}

// Runs `done` on the event loop, as the credential store itself would.
void later(QObject* context, std::function<void()> done) {
    QTimer::singleShot(0, context, std::move(done));
}

QString noAnswer(std::chrono::milliseconds limit) {
    return QStringLiteral("el almacén de credenciales no respondió en %1 segundos")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

// Answers once: with the store's answer, or with `onTimeOut()` once `limit` has passed; a late
// answer of the store goes to `late`, or nowhere.
template <class T>
std::function<void(T)> bounded(QObject* context, std::chrono::milliseconds limit,
                               std::function<void(T)> done, std::function<T()> onTimeOut,
                               std::function<void(T)> late = {}) {
    auto settled = std::make_shared<bool>(false);
    QTimer::singleShot(limit, context, [settled, done, onTimeOut] {
        if (*settled)
            return;
        *settled = true;
        done(onTimeOut());
    });
    return [settled, done, late](T value) {
        if (*settled) {
            if (late)
                late(std::move(value));
            return;
        }
        *settled = true;
        done(std::move(value));
    };
}
} // namespace

void read(SessionStore* session, CredentialStore* credentials, QObject* context,
          std::function<void(Result)> done, std::chrono::milliseconds limit,
          std::function<void(Result)> late) {
    if (!credentials) {
        Result result;
        const std::optional<QString> old = takeOldKey(session);
        if (old && !old->isEmpty())
            result.password = old;
        result.error = kNoStore;
        later(context, [done, result] { done(result); });
        return;
    }
    // Unanswered, the store counts as unreachable: an old key still serves this once, and the
    // settings file is cleaned all the same.
    const auto unanswered = [session, limit] {
        Result result;
        const std::optional<QString> old = takeOldKey(session);
        if (old && !old->isEmpty())
            result.password = old;
        result.error = noAnswer(limit);
        result.unanswered = true;
        return result;
    };
    done = bounded<Result>(context, limit, std::move(done), unanswered, std::move(late));
    credentials->readSecret(
        account, context,
        [session, credentials, context, done](CredentialStore::ReadResult stored) {
            const std::optional<QString> old = takeOldKey(session);
            Result result;
            if (!stored.error.isEmpty()) {
                // Unreachable: the old text serves this once, and the settings file is
                // cleaned all the same.
                result.error = stored.error;
                if (old && !old->isEmpty())
                    result.password = old;
                done(result);
                return;
            }
            if (stored.value || !old || old->isEmpty()) {
                result.password = stored.value; // the credential item wins over an old key
                done(result);
                return;
            }
            const QString moved = *old;
            credentials->writeSecret(account, moved, context, [done, moved](QString error) {
                Result written;
                written.password = moved;
                written.error = error;
                done(written);
            });
        });
}

void store(CredentialStore* credentials, const QString& password, bool remember, QObject* context,
           std::function<void(QString)> done, std::chrono::milliseconds limit) {
    if (!credentials) {
        later(context, [done] { done(kNoStore); });
        return;
    }
    done = bounded<QString>(context, limit, std::move(done), [limit] { return noAnswer(limit); });
    if (remember)
        credentials->writeSecret(account, password, context, std::move(done));
    else
        credentials->deleteSecret(account, context, std::move(done));
}

QString unavailableLine(const QString& error) {
    return QStringLiteral("Almacén de credenciales no disponible, la contraseña no se recuerda: ") +
           error;
}

} // namespace remembered_password
