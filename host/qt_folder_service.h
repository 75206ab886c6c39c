#pragma once

#include "core/platform/folder_service.h"

#include <memory>
#include <QTemporaryDir>

// The app's temporary folder: a folder of its own, readable by the user alone (mode 0700) and
// named uniquely, inside the user's runtime folder where the session has one (it goes at
// logout, so even a crash leaves no photo behind for long) or else the system's temporary
// folder. It is removed with everything in it when the service goes, at the app's end.
class QtFolderService : public FolderService {
    Q_OBJECT
public:
    explicit QtFolderService(QObject* parent = nullptr);
    ~QtFolderService() override;
    QString temporaryPath() const override;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};
