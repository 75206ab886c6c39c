#include "qt_folder_service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// The user's runtime folder when it is there and private, else the temporary folder.
QString baseFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QFileInfo info(runtime);
        if (info.isDir() && info.isWritable() &&
            info.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadUser | QFile::WriteUser | QFile::ExeUser))
            return runtime;
    }
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}
} // namespace

QtFolderService::QtFolderService(QObject* parent) : FolderService(parent) {
    // QTemporaryDir makes the folder with mode 0700 under a name nobody else can take.
    auto folder = std::make_unique<QTemporaryDir>(baseFolder() + QStringLiteral("/quelvan-XXXXXX"));
    if (folder->isValid())
        m_folder = std::move(folder);
}

QtFolderService::~QtFolderService() = default;

QString QtFolderService::temporaryPath() const {
    return m_folder ? m_folder->path() : QString();
}
