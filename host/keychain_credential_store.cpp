/*
 * Reads, writes and deletes secrets by account and answers through callbacks. Writes and deletes
 * each start a QtKeychain job. A read first asks secret_service::lookUp() where QtKeychain would
 * use the Secret Service, and turns to readThroughKeychain() when that answers HandOver; elsewhere
 * it goes there at once. An empty error string stands for success in the answers to writes and
 * deletes.
 */
#include "keychain_credential_store.h"

#include "secret_service_lookup.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

namespace {
// Every job deletes itself once it has finished and never falls back to a plaintext file.
template <typename JobType>
JobType* makeJob(const QString& service, const QString& account, QObject* parent) {
    // The store is the job's parent: destroying the store also destroys a job still under way, and
    // its callback then does not run.
    auto* job = new JobType(service, parent);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// The result is never empty, since writeSecret() and deleteSecret() report success with an empty
// string. A job with code 4 and no text gives "error 4 del almacén de credenciales".
QString describe(const QKeychain::Job* job) {
    const QString text = job->errorString();
    return text.isEmpty() ? QStringLiteral("error %1 del almacén de credenciales").arg(job->error())
                          : text;
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QObject* parent)
    : CredentialStore(parent), m_service(std::move(service)) {}

void KeychainCredentialStore::readSecret(const QString& account, QObject* context,
                                         std::function<void(ReadResult)> done) {
    if (!secret_service::keychainUsesSecretService()) {
        readThroughKeychain(account, context, std::move(done));
        return;
    }
    // Straight over the session bus where QtKeychain would ask the Secret Service too; a
    // locked item goes through QtKeychain, which can have the collection unlocked.
    QPointer<KeychainCredentialStore> self(this);
    // The store may be gone when the answer comes, so the lambda keeps a guarded pointer to it and
    // its own copies of `account` and `done`.
    secret_service::lookUp(m_service, account, context,
                           [self, account, context, done](const secret_service::Lookup& found) {
                               using Outcome = secret_service::Lookup::Outcome;
                               // An outcome that matches no branch below leaves this as
                               // constructed, the same answer that readThroughKeychain() gives for
                               // an absent item.
                               ReadResult result;
                               if (found.outcome == Outcome::Found)
                                   result.value = found.value;
                               else if (found.outcome == Outcome::Failed)
                                   result.error = found.error;
                               else if (found.outcome == Outcome::HandOver && self)
                                   return self->readThroughKeychain(account, context, done);
                               else if (found.outcome == Outcome::HandOver)
                                   result.error =
                                       QStringLiteral("el almacén de credenciales ya no existe");
                               done(result);
                           });
}

void KeychainCredentialStore::readThroughKeychain(const QString& account, QObject* context,
                                                  std::function<void(ReadResult)> done) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(m_service, account, this);
    // `context` is the receiver, so the callback is dropped if it dies first. It must not be null
    // here: connect() refuses a null receiver, and `done` would not be called.
    connect(job, &QKeychain::Job::finished, context, [done](QKeychain::Job* finished) {
        // The signal carries the base type; the cast holds because this very job was made as a
        // ReadPasswordJob above.
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
        ReadResult result;
        switch (read->error()) {
        case QKeychain::NoError:
            result.value = read->textData();
            break;
        case QKeychain::EntryNotFound:
            break; // an absent item reads as absent
        default:
            result.error = describe(read);
            break;
        }
        done(result);
    });
    // Started only once the connection is in place, so the result cannot be missed.
    job->start();
}

void KeychainCredentialStore::writeSecret(const QString& account, const QString& secret,
                                          QObject* context, std::function<void(QString)> done) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(m_service, account, this);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, context, [done](QKeychain::Job* finished) {
        done(finished->error() == QKeychain::NoError ? QString() : describe(finished));
    });
    job->start();
}

void KeychainCredentialStore::deleteSecret(const QString& account, QObject* context,
                                           std::function<void(QString)> done) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(m_service, account, this);
    connect(job, &QKeychain::Job::finished, context, [done](QKeychain::Job* finished) {
        // Deleting an item that is not there leaves the store as asked.
        const auto error = finished->error();
        // Both codes become an empty string, so a caller cannot tell a deleted item from one that
        // was not there.
        const bool gone = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
        done(gone ? QString() : describe(finished));
    });
    job->start();
}
