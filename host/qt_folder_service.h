#pragma once

#include "core/platform/folder_service.h"

// The temporary folder from QStandardPaths.
class QtFolderService : public FolderService {
    Q_OBJECT
public:
    using FolderService::FolderService;
    QString temporaryPath() const override;
};
