#pragma once

#include <QString>

// A lock that lives exactly as long as the process that holds it: an exclusive flock on a file,
// which the kernel lets go when the process ends, however it ends, so a crash leaves nothing that
// blocks a later start. Not inherited by a program the app starts (the browser). Plain POSIX
// calls, cheap enough for the start: nothing is written into the file.
class ProcessLock {
public:
    enum class State {
        Held,   // this process holds it
        Busy,   // another process holds it
        Failed, // the file could not be opened or locked: error() says why
    };

    explicit ProcessLock(const QString& path);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    State state() const { return m_state; }
    // The system's text of why it failed; empty unless it failed.
    QString error() const { return m_error; }

private:
    int m_file = -1;
    State m_state = State::Failed;
    QString m_error;
};
