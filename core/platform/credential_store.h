#pragma once

#include <functional>
#include <optional>
#include <QObject>
#include <QString>

// The platform's secure store for the one remembered secret. Every call answers once, on the
// event loop, through `done`; nothing runs when `context` is destroyed first.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    struct ReadResult {
        std::optional<QString> value; // absent item: nullopt
        QString error;                // non-empty when the store could not be asked
    };
    virtual void readSecret(const QString& account, QObject* context,
                            std::function<void(ReadResult)> done) = 0;
    // `done` receives "" on success, otherwise the store's error text.
    virtual void writeSecret(const QString& account, const QString& secret, QObject* context,
                             std::function<void(QString error)> done) = 0;
    // Deleting an absent item succeeds.
    virtual void deleteSecret(const QString& account, QObject* context,
                              std::function<void(QString error)> done) = 0;
};
