/*
 * Takes an exclusive file lock in the constructor without waiting and holds it through the open
 * descriptor until destruction. After the constructor, m_file is nonnegative only in the Held
 * state.
 */
#include "process_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <sys/file.h>
#include <unistd.h>

ProcessLock::ProcessLock(const QString& path) {
    m_file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                    0600);
    if (m_file >= 0 && ::flock(m_file, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return;
    }
    // Saved before close(), which may overwrite errno. With LOCK_NB, a lock held elsewhere gives
    // EWOULDBLOCK, hence Busy.
    const int error = errno;
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_state = error == EWOULDBLOCK ? State::Busy : State::Failed;
    if (m_state == State::Failed)
        m_error = QString::fromLocal8Bit(std::strerror(error));
}

ProcessLock::~ProcessLock() {
    if (m_file >= 0)
        ::close(m_file); // lets the lock go; the empty file stays
}
