#include "settings_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The settings hold the employee's identifier, which is all that records and the profile need:
// the file is the user's alone. It is made before QSettings writes it, and later writes keep
// the mode of the file they replace; a file left readable by an older version is closed too.
void makePrivate(const QString& fileName) {
    if (fileName.isEmpty())
        return;
    constexpr QFile::Permissions kPrivate =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QFile file(fileName);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivate))
            file.close();
        return;
    }
    if (file.permissions() != kPrivate)
        file.setPermissions(kPrivate);
}
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore(QObject* parent)
    : PreferenceStore(parent), m_settings(std::make_unique<QSettings>()) {
    makePrivate(m_settings->fileName());
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& fileName, QObject* parent)
    : PreferenceStore(parent),
      m_settings(std::make_unique<QSettings>(fileName, QSettings::NativeFormat)) {
    makePrivate(m_settings->fileName());
}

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
