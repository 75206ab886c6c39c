#pragma once

#include <optional>
#include <QObject>
#include <QString>

// The persistent key-value store of texts. The store is loaded once per process; every write
// and removal acts at once on the loaded copy and is then passed on to the persistent store.
// `flush` returns once everything written so far is persistent.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // An absent key reads as std::nullopt, which is different from "".
    virtual std::optional<QString> read(const QString& key) const = 0;
    // Reads a key, an absent key as "".
    QString text(const QString& key) const { return read(key).value_or(QString()); }
    virtual void write(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Persists every write so far; false when the persistent store refused it.
    virtual bool flush() = 0;
};
