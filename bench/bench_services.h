#pragma once

// The platform services that the benchmarks which start the app give it: a temporary folder of
// their own and a browser that opens nothing.

#include "core/platform/folder_service.h"
#include "core/platform/url_opener.h"

#include <QString>
#include <QUrl>

class TempFolder : public FolderService {
public:
    explicit TempFolder(QString path) : m_path(std::move(path)) {}
    QString temporaryPath() const override { return m_path; }

private:
    QString m_path;
};

class NoBrowser : public UrlOpener {
public:
    bool canOpen(const QUrl&) const override { return false; }
    bool open(const QUrl&) override { return false; }
};
