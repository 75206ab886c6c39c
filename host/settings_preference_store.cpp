#include "settings_preference_store.h"

#include "core/trusted_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                                              QFile::ExeUser;
constexpr QFile::Permissions kPrivateFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QString refused(const QString& why) {
    return QStringLiteral("No se guardan las preferencias: ") + why;
}

// Whether `path` leads through a symbolic link that another user made, at any step of a chain
// of links: that user could point it at a folder or file of their choosing after the checks
// below (the user's own links are kept). A chain too long to follow counts as such a link.
bool linkOfAnotherUser(const QString& path) {
    constexpr int kMostLinks = 40; // as the system follows at most
    QByteArray step = QFile::encodeName(path);
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat info {};
        if (::lstat(step.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return false;
        if (info.st_uid != ::geteuid())
            return true;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = ::readlink(step.constData(), target.data(), target.size());
        if (size <= 0 || size >= target.size())
            return true;
        target.truncate(size);
        if (!target.startsWith('/')) {
            const qsizetype slash = step.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : step.left(slash + 1));
        }
        step = target;
    }
    return true;
}

// Makes `folder` and any missing folder above it, each mode 0700 whatever the umask (mkdir's
// mode only loses bits to the umask, and the mode is set again after).
bool makeFolders(const QString& folder) {
    const QFileInfo info(folder);
    if (info.exists())
        return true;
    const QString parent = info.absolutePath();
    if (parent != folder && !makeFolders(parent))
        return false;
    return QDir().mkdir(folder, kPrivateFolder) && QFile::setPermissions(folder, kPrivateFolder);
}

// Why the file may not be written now, as another user may have changed the way to it since it
// was opened; empty when it may. The folders walked from the root, the folder the user's own,
// the file (when there is one) a regular file of the user's reached through no link of another
// user.
QString unsafeNow(const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath();
    if (const QString unsafe = unsafeFolders(folder); !unsafe.isEmpty())
        return refused(unsafe + QLatin1Char('.'));
    if (QFileInfo(folder).ownerId() != ::geteuid())
        return refused(QStringLiteral("la carpeta %1 es de otro usuario.").arg(folder));
    struct stat named {};
    if (::lstat(QFile::encodeName(fileName).constData(), &named) != 0)
        return errno == ENOENT ? QString()
                               : refused(QStringLiteral("no se pudo comprobar el archivo %1: %2.")
                                             .arg(fileName, qt_error_string(errno)));
    struct stat status {};
    if (linkOfAnotherUser(fileName) ||
        ::stat(QFile::encodeName(fileName).constData(), &status) != 0 ||
        status.st_uid != ::geteuid())
        return refused(QStringLiteral("el archivo %1 es de otro usuario.").arg(fileName));
    if (!S_ISREG(status.st_mode))
        return refused(QStringLiteral("%1 no es un archivo normal.").arg(fileName));
    return QString();
}

// Makes the settings file 0600 on what is opened: a regular file of the user's, reached through
// a link only when `linkFlag` is 0. Why it is not so now, or "" (also when there is no file).
// Opened without waiting, so that a pipe put in its place holds nothing up.
QString closeFile(const QString& fileName, int linkFlag) {
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | linkFlag | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? QString()
                               : refused(QStringLiteral("no se pudo abrir el archivo %1: %2.")
                                             .arg(fileName, qt_error_string(errno)));
    struct stat status {};
    QString why;
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid())
        why = refused(QStringLiteral("el archivo %1 es de otro usuario.").arg(fileName));
    else if (!S_ISREG(status.st_mode))
        why = refused(QStringLiteral("%1 no es un archivo normal.").arg(fileName));
    else if ((status.st_mode & 07777) != 0600 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        why = refused(
            QStringLiteral("el archivo %1 no se pudo cerrar a otros usuarios.").arg(fileName));
    ::close(fd);
    return why;
}

// Sets the file QSettings has just written to 0600, on what is opened: a regular file of the
// user's, not a link. False when it is something else or cannot be set.
bool closeToOthers(const QString& fileName) {
    return closeFile(fileName, O_NOFOLLOW).isEmpty();
}

// The settings folder and file as the user's alone; the reason for a refusal, or "".
QString makePrivate(const QString& fileName) {
    if (fileName.isEmpty())
        return refused(QStringLiteral("no hay un archivo de preferencias."));
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!makeFolders(folder))
        return refused(QStringLiteral("no se pudo crear la carpeta %1.").arg(folder));
    const QString above = QFileInfo(folder).absolutePath();
    if (const QString unsafe = unsafeFolders(above); !unsafe.isEmpty() && above != folder)
        return refused(unsafe + QLatin1Char('.'));
    const QFileInfo folderInfo(folder); // the folder a link leads to, if it is one
    if (!folderInfo.isDir())
        return refused(QStringLiteral("%1 no es una carpeta.").arg(folder));
    if (linkOfAnotherUser(folder) || folderInfo.ownerId() != ::geteuid())
        return refused(QStringLiteral("la carpeta %1 es de otro usuario.").arg(folder));
    // Ours, but left open by an older version or made under a lax umask.
    if ((folderInfo.permissions() & kOthers) && !QFile::setPermissions(folder, kPrivateFolder))
        return refused(
            QStringLiteral("la carpeta %1 no se pudo cerrar a otros usuarios.").arg(folder));

    // The file is made before QSettings writes it, and later writes keep the mode of the file
    // they replace.
    QFile file(fileName);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
            file.close();
        return QString();
    }
    if (linkOfAnotherUser(fileName))
        return refused(QStringLiteral("el archivo %1 es de otro usuario.").arg(fileName));
    // Ours but left open by an older version, or made open by hand: closed before anything
    // reads it (through the user's own links); when it cannot be, it is not read.
    return closeFile(fileName, 0);
}

// The path of the native settings file, as QSettings() names it, without reading that file:
// QSettings of the organization alone names the organization's file, and the application's
// lies in the folder of that name beside it.
QString nativeFileName() {
    const QString organization = QCoreApplication::organizationName().isEmpty()
                                     ? QCoreApplication::organizationDomain()
                                     : QCoreApplication::organizationName();
    const QString organizationFile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, organization).fileName();
    const QString application = QCoreApplication::applicationName();
    if (application.isEmpty() || !organizationFile.endsWith(QLatin1String(".conf")))
        return organizationFile;
    return organizationFile.chopped(5) + QLatin1Char('/') + application + QLatin1String(".conf");
}
} // namespace

SettingsPreferenceStore::SettingsPreferenceStore(QObject* parent)
    : PreferenceStore(parent), m_fileName(nativeFileName()) {
    // Checked before QSettings reads it, as QSettings reads its file as it starts.
    m_refusal = makePrivate(m_fileName);
    if (!m_refusal.isEmpty())
        return;
    m_settings = std::make_unique<QSettings>();
    if (m_settings->fileName() != m_fileName) {
        m_settings.reset();
        m_refusal =
            ::refused(QStringLiteral("el archivo %1 no es el de QSettings.").arg(m_fileName));
    }
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& fileName, QObject* parent)
    : PreferenceStore(parent), m_fileName(fileName) {
    // Checked before QSettings reads it.
    m_refusal = makePrivate(m_fileName);
    if (m_refusal.isEmpty())
        m_settings = std::make_unique<QSettings>(fileName, QSettings::NativeFormat);
}

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

std::optional<QString> SettingsPreferenceStore::read(const QString& key) const {
    if (!m_settings) {
        const auto found = m_memory.constFind(key);
        if (found == m_memory.cend())
            return std::nullopt;
        return *found;
    }
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferenceStore::write(const QString& key, const QString& value) {
    if (mayWrite()) {
        m_settings->setValue(key, value);
        persist();
    } else {
        m_memory.insert(key, value);
    }
}

void SettingsPreferenceStore::remove(const QString& key) {
    if (mayWrite()) {
        m_settings->remove(key);
        persist();
    } else {
        m_memory.remove(key);
    }
}

bool SettingsPreferenceStore::flush() {
    return mayWrite() && persist();
}

bool SettingsPreferenceStore::mayWrite() {
    if (!m_settings)
        return false;
    const QString unsafe = unsafeNow(m_fileName);
    if (unsafe.isEmpty())
        return true;
    // What was read or written so far stays for the run.
    const QStringList keys = m_settings->allKeys();
    for (const QString& key : keys)
        m_memory.insert(key, m_settings->value(key).toString());
    m_settings.reset();
    m_refusal = unsafe;
    emit refused(m_refusal);
    return false;
}

bool SettingsPreferenceStore::persist() {
    m_settings->sync();
    return closeToOthers(m_fileName) && m_settings->status() == QSettings::NoError;
}
