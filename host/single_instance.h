#pragma once

#include <memory>
#include <QObject>
#include <QString>

class ProcessLock;
class QSocketNotifier;

// One app per user session. The first process takes a lock on a file in the user's runtime
// folder and listens on a local socket beside it; a later one finds the lock taken, knocks on
// the socket, which asks the first to come to the front, and ends. The lock goes with the
// process that holds it, however that process ends, so a crash blocks no later start; the socket
// file a crash leaves is replaced by the next process to take the lock. Plain POSIX calls: the
// process links no network library for it, and waits for nothing (a local connect answers at
// once).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,  // holds the lock; a later start asks it to come to the front
        Second, // another process holds the lock
        Alone,  // the lock could not be taken or asked about: the app runs without the guard
    };

    // `folder` holds the lock file and the socket, named after `name`.
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder (XDG_RUNTIME_DIR, or the one Qt makes in its place).
    static QString defaultFolder();

    Role role() const { return m_role; }
    // For the second process: whether the first one was reached.
    bool handedOver() const { return m_handedOver; }
    // Why the guard does not work in full: the lock or the socket failed; empty otherwise.
    QString problem() const { return m_problem; }

signals:
    // A later start asked this, the first process, to come to the front.
    void activationRequested();

private:
    void takeLockOrKnock(const QString& lockPath);
    bool listen();
    bool knock() const;
    void acceptKnocks();

    QString m_socketPath;
    Role m_role = Role::Alone;
    bool m_handedOver = false;
    QString m_problem;
    std::unique_ptr<ProcessLock> m_lock;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
};
