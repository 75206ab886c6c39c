/*
 * Collects the names of files opened or read in one folder from a non-blocking inotify descriptor.
 * Each query empties the kernel's queue, so the next one starts from nothing.
 */
#include "file_watch.h"

#include <QFile>

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

FileWatch::FileWatch(const QString& folder) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch =
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
}

FileWatch::~FileWatch() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FileWatch::opened() {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        // One read can return several events of different sizes: a 16-byte header plus `len` bytes
        // of padded name, so a name field of 16 advances the offset by 32.
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Events on the folder itself (listing it) carry no name.
            if (event->len > 0)
                names << QFile::decodeName(event->name);
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    names.removeDuplicates();
    return names;
}

bool makeNamedPipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
