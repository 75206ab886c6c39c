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
// that others may read or write is closed, the file on what is opened and before anything reads
// it. A folder or file that belongs to another user, a file that is not a regular one or one that
// cannot be closed is never read or written: the store then keeps its values in memory for this
// run only, and refusal() says why, for one console line.
//
// Every write checks again what it writes through, as another user may have changed it since:
// each folder from the root to the file the user's or root's and closed to others (or sticky,
// as /tmp is), no link of another user on the way, the folder and the file the user's own, the
// file a regular one; and after QSettings has written, the file is set to 0600 again (a file
// swapped in keeps its mode through QSettings' rewrite). A failed check refuses that write and
// every later one: the values stay in memory for the run and refused() carries the reason.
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

signals:
    // The settings file was refused at a write: the reason, for one console line.
    void refused(const QString& reason);

private:
    // Whether a write may go to the file; when not, the store keeps its values in memory from
    // now on and says why.
    bool mayWrite();
    // Writes what QSettings holds and sets the file's mode again; false when either fails.
    bool persist();

    QString m_fileName;
    QString m_refusal;
    std::unique_ptr<QSettings> m_settings; // null when refused
    QHash<QString, QString> m_memory;      // the values when refused
};
