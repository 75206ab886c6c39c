#pragma once

#include "core/platform/folder_service.h"

#include <memory>
#include <QTemporaryDir>

class ProcessLock;

// The app's temporary folder: a folder of its own, readable by the user alone (mode 0700) and
// named uniquely, inside the user's runtime folder where the session has one (it goes at
// logout, so even a crash leaves no photo behind for long) or else the system's temporary
// folder. It is removed with everything in it when the service goes, at the app's end.
//
// A run that was killed (with a photo waiting for its confirmation, say) left its folder behind:
// at the start, the folders of ours whose run has ended (their lock is free) lose their photos,
// and go when nothing else is left in them. Only folders named as ours, the user's own and
// closed to others, and in them only regular files named as the photos are, are touched.
class QtFolderService : public FolderService {
    Q_OBJECT
public:
    explicit QtFolderService(QObject* parent = nullptr);
    ~QtFolderService() override;
    QString temporaryPath() const override;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ProcessLock> m_lock; // held while the run lives
};
