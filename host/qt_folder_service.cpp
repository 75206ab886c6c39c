#include "qt_folder_service.h"

#include "core/photo.h"
#include "process_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {
const QString kFolderPrefix = QStringLiteral("quelvan-");
const QString kLockName = QStringLiteral("lock");
constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                                              QFile::ExeUser;

// The user's runtime folder when it is there and private, else the temporary folder.
QString baseFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QFileInfo info(runtime);
        if (info.isDir() && info.isWritable() && info.permissions() == kPrivateFolder)
            return runtime;
    }
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

// Whether `name` is `pattern` with each X of it any one character. Compared by hand: a wildcard
// filter would compile a regular expression at every start.
bool matches(const QString& name, const QString& pattern) {
    if (name.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (pattern[i] != QLatin1Char('X') && pattern[i] != name[i])
            return false;
    return true;
}

// A folder named as ours ("quelvan-" and six characters), the user's own, no link, mode 0700.
bool isOurFolder(const QFileInfo& info) {
    return matches(info.fileName(), kFolderPrefix + QStringLiteral("XXXXXX")) && info.isDir() &&
           !info.isSymLink() && info.ownerId() == ::geteuid() &&
           info.permissions() == kPrivateFolder;
}

// Removes the photos of a folder whose run has ended, then the folder if nothing else is in it.
void removeStaleFolder(const QString& path) {
    const ProcessLock lock(path + QLatin1Char('/') + kLockName);
    if (lock.state() != ProcessLock::State::Held)
        return; // its run still lives, or its lock cannot be asked
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files)
        if (matches(file.fileName(), photo::kFileTemplate) && !file.isSymLink() &&
            file.ownerId() == ::geteuid())
            QFile::remove(file.filePath());
    QFile::remove(path + QLatin1Char('/') + kLockName);
    QDir().rmdir(path); // only when empty
}

void removeStaleFolders(const QString& base, const QString& ownName) {
    const QFileInfoList folders =
        QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& folder : folders)
        if (folder.fileName() != ownName && isOurFolder(folder))
            removeStaleFolder(folder.filePath());
}
} // namespace

QtFolderService::QtFolderService(QObject* parent) : FolderService(parent) {
    // QTemporaryDir makes the folder with mode 0700 under a name nobody else can take.
    const QString base = baseFolder();
    auto folder = std::make_unique<QTemporaryDir>(base + QLatin1Char('/') + kFolderPrefix +
                                                  QStringLiteral("XXXXXX"));
    if (!folder->isValid())
        return;
    m_folder = std::move(folder);
    m_lock = std::make_unique<ProcessLock>(m_folder->filePath(kLockName));
    removeStaleFolders(base, QFileInfo(m_folder->path()).fileName());
}

QtFolderService::~QtFolderService() {
    m_lock.reset(); // before the folder goes
}

QString QtFolderService::temporaryPath() const {
    return m_folder ? m_folder->path() : QString();
}
