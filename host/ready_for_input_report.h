#pragma once

#include <QObject>

// For the start-up benchmark. A program is ready for input, as its user meets it, once the text
// field that holds the keyboard focus has been painted: the login form with the caret in its
// first empty field, or the bare window's small form with the caret in its first field.
//
// ReadyForInputExit watches for that paint. One turn of the event loop after it (the picture is
// out), it writes one line to the file descriptor that QUELVAN_READY_FD names, "<monotonic clock
// in ns> <peak resident kB> <processor µs>", and one turn later ends the application. The
// benchmark compares the time with the moment it started the process; the peak (VmHWM) is the
// memory the process needed up to then, and the processor time (user and system, all threads)
// the work it did. The app and the bare window it is compared with both use this class, so
// both are measured by the same code at the same step.
class ReadyForInputExit : public QObject {
    Q_OBJECT
public:
    explicit ReadyForInputExit(QObject* parent = nullptr);
    ~ReadyForInputExit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_done = false;
};
