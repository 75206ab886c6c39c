#include "single_instance.h"

#include "process_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Knocks taken in one turn of the event loop; more wait for the next turn.
constexpr int kKnocksPerTurn = 16;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The socket's address, or false when the path does not fit in one.
bool addressOf(const QString& path, sockaddr_un& address) {
    const QByteArray bytes = QFile::encodeName(path);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), m_socketPath(QDir(folder).filePath(name + QStringLiteral(".socket"))) {
    if (folder.isEmpty()) {
        m_problem = QStringLiteral("no hay carpeta de ejecución");
        return;
    }
    takeLockOrKnock(QDir(folder).filePath(name + QStringLiteral(".lock")));
}

SingleInstance::~SingleInstance() {
    if (m_listener >= 0) {
        delete m_notifier;
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    // The lock goes with m_lock, after the socket: the empty lock file stays for the next start.
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

void SingleInstance::takeLockOrKnock(const QString& lockPath) {
    m_lock = std::make_unique<ProcessLock>(lockPath);
    switch (m_lock->state()) {
    case ProcessLock::State::Held:
        break;
    case ProcessLock::State::Busy:
        m_role = Role::Second;
        m_handedOver = knock();
        return;
    case ProcessLock::State::Failed:
        m_problem = QStringLiteral("%1: %2").arg(lockPath, m_lock->error());
        return;
    }
    m_role = Role::First;
    listen();
}

bool SingleInstance::listen() {
    sockaddr_un address;
    if (!addressOf(m_socketPath, address)) {
        m_problem = QStringLiteral("%1: ruta demasiado larga").arg(m_socketPath);
        return false;
    }
    // Whatever socket file is there was left by a process that no longer holds the lock.
    ::unlink(address.sun_path);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, kKnocksPerTurn) != 0) {
        m_problem = QStringLiteral("%1: %2").arg(m_socketPath, errorText(errno));
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptKnocks);
    return true;
}

bool SingleInstance::knock() const {
    sockaddr_un address;
    if (!addressOf(m_socketPath, address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // A local connect is taken or refused at once; nothing is sent, the connection is the
    // request.
    const bool reached =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return reached;
}

void SingleInstance::acceptKnocks() {
    int taken = 0;
    while (taken < kKnocksPerTurn) {
        const int knock = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (knock < 0)
            break;
        ::close(knock);
        ++taken;
    }
    if (taken > 0)
        emit activationRequested();
}
