#include "settings_preference_store.h"

SettingsPreferenceStore::SettingsPreferenceStore(QObject* parent)
    : PreferenceStore(parent), m_settings(std::make_unique<QSettings>()) {}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& fileName, QObject* parent)
    : PreferenceStore(parent),
      m_settings(std::make_unique<QSettings>(fileName, QSettings::NativeFormat)) {}

std::optional<QString> SettingsPreferenceStore::read(const QString& key) const {
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferenceStore::write(const QString& key, const QString& value) {
    m_settings->setValue(key, value);
}

void SettingsPreferenceStore::remove(const QString& key) {
    m_settings->remove(key);
}

bool SettingsPreferenceStore::flush() {
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
