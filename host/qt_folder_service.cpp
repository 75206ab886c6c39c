#include "qt_folder_service.h"

#include <QStandardPaths>

QString QtFolderService::temporaryPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}
