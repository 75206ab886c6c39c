#pragma once

#include "core/platform/preference_store.h"

#include <memory>
#include <QSettings>

// The preference store on QSettings (the platform's native format). One instance per process:
// the settings are loaded once; every write acts at once and is persisted on flush.
class SettingsPreferenceStore : public PreferenceStore {
    Q_OBJECT
public:
    // The application's own settings.
    explicit SettingsPreferenceStore(QObject* parent = nullptr);
    // A settings file at the given path (tests).
    explicit SettingsPreferenceStore(const QString& fileName, QObject* parent = nullptr);

    std::optional<QString> read(const QString& key) const override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    bool flush() override;

    QString fileName() const { return m_settings->fileName(); }

private:
    std::unique_ptr<QSettings> m_settings;
};
