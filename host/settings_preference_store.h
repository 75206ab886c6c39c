#pragma once

#include "core/platform/preference_store.h"

#include <memory>
#include <QHash>
#include <QSettings>

// The preference store on QSettings (the platform's native format). One instance per process:
// the settings are loaded once; every write acts at once and is persisted on flush.
//
// The settings hold the employee's identifier, which is all that records and the profile need,
// so the settings folder and file are the user's alone: the folder is made (with any missing
// folder above it) mode 0700 and the file 0600 whatever the umask, and a folder or file of ours
// that others may read or write is closed. A folder or file that belongs to another user is
// never read or written: the store then keeps its values in memory for this run only, and
// refusal() says why, for one console line.
class SettingsPreferenceStore : public PreferenceStore {
    Q_OBJECT
public:
    // The application's own settings.
    explicit SettingsPreferenceStore(QObject* parent = nullptr);
    // A settings file at the given path (tests).
    explicit SettingsPreferenceStore(const QString& fileName, QObject* parent = nullptr);
    ~SettingsPreferenceStore() override;

    std::optional<QString> read(const QString& key) const override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    // False, too, when the settings are kept in memory only.
    bool flush() override;

    QString fileName() const { return m_fileName; }
    // Why the settings are not read from or written to their file; empty when they are.
    QString refusal() const { return m_refusal; }

private:
    QString m_fileName;
    QString m_refusal;
    std::unique_ptr<QSettings> m_settings; // null when refused
    QHash<QString, QString> m_memory;      // the values when refused
};
