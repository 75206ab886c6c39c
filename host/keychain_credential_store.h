#pragma once

#include "core/platform/credential_store.h"

// The credential store on the platform's secure store through QtKeychain (the login keychain
// on macOS, the secret service on Linux, the credential manager on Windows). Each account is
// one generic item under the app's service name. There is no plaintext fallback: when the
// secure store cannot be reached, every call answers with an error. Where QtKeychain keeps its
// items in the Secret Service, a read asks the service over the session bus itself
// (secret_service_lookup.h), which keeps libsecret out of the start.
class KeychainCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    static inline const QString defaultService = QStringLiteral("QuelvanDesktop");

    explicit KeychainCredentialStore(QString service = defaultService, QObject* parent = nullptr);

    QString service() const { return m_service; }

    void readSecret(const QString& account, QObject* context,
                    std::function<void(ReadResult)> done) override;
    void writeSecret(const QString& account, const QString& secret, QObject* context,
                     std::function<void(QString error)> done) override;
    void deleteSecret(const QString& account, QObject* context,
                      std::function<void(QString error)> done) override;

private:
    void readThroughKeychain(const QString& account, QObject* context,
                             std::function<void(ReadResult)> done);

    QString m_service;
};
