// Tells whether anyone opened a file in a folder: the tests give hostile markup the names of
// local files, a regular file and a named pipe, and then ask whether any of them was opened.
#pragma once

#include <QString>
#include <QStringList>

class FileWatch {
public:
    // Starts watching the folder's files for being opened or read.
    explicit FileWatch(const QString& folder);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // The names of the files opened or read since the watch started (or the last call).
    QStringList opened();

private:
    int m_fd = -1;
    int m_watch = -1;
};

// Makes a named pipe. Opening it for reading blocks until someone writes, so any reader shows
// up as a frozen process rather than as a silent success; the watch sees the open either way.
bool makeNamedPipe(const QString& path);
