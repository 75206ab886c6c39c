#pragma once

#include <QObject>
#include <QString>

// Supplies the folders the app writes to.
class FolderService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The temporary folder's path, or "" when the platform has none.
    virtual QString temporaryPath() const = 0;
};
