#include "trusted_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool ownedByUserOrRoot(const struct stat& status) {
    return status.st_uid == ::getuid() || status.st_uid == 0;
}

bool othersMayWrite(const struct stat& status) {
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

TrustedFile failed(TrustedFile::Status status, const QString& reason) {
    TrustedFile result;
    result.status = status;
    result.reason = reason;
    return result;
}

// Why a folder whose status is `status` lets someone else swap what it holds; empty when it
// does not.
QString unsafeFolder(const QString& folder, const struct stat& status) {
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 no es una carpeta").arg(folder);
    if (!ownedByUserOrRoot(status))
        return QStringLiteral("la carpeta %1 pertenece a otro usuario").arg(folder);
    if (othersMayWrite(status) && !(status.st_mode & S_ISVTX))
        return QStringLiteral("otros usuarios pueden modificar la carpeta %1").arg(folder);
    return QString();
}

// Where the symbolic link `link` leads, or nothing when it cannot be read.
std::optional<QString> linkTarget(const QString& link) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size =
        ::readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    if (size <= 0 || size >= target.size())
        return std::nullopt;
    target.truncate(size);
    return QFile::decodeName(target);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

QString unsafeFolders(const QString& folder) {
    constexpr int kMostLinks = 40; // as the system follows at most
    struct stat status {};
    if (::stat("/", &status) != 0)
        return QStringLiteral("no se pudo comprobar la carpeta /: %1").arg(qt_error_string(errno));
    if (const QString unsafe = unsafeFolder(QStringLiteral("/"), status); !unsafe.isEmpty())
        return unsafe;
    QStringList pending = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked; // empty: the root
    for (int links = 0; !pending.isEmpty();) {
        const QString name = pending.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            walked.truncate(qMax(0, walked.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString step = walked + QLatin1Char('/') + name;
        if (::lstat(QFile::encodeName(step).constData(), &status) != 0) {
            if (errno == ENOENT)
                return QString();
            return QStringLiteral("no se pudo comprobar la carpeta %1: %2")
                .arg(step, qt_error_string(errno));
        }
        if (!S_ISLNK(status.st_mode)) {
            if (const QString unsafe = unsafeFolder(step, status); !unsafe.isEmpty())
                return unsafe;
            walked = step;
            continue;
        }
        if (!ownedByUserOrRoot(status))
            return QStringLiteral("el enlace %1 pertenece a otro usuario").arg(step);
        const std::optional<QString> target = linkTarget(step);
        if (++links > kMostLinks || !target)
            return QStringLiteral("no se pudo seguir el enlace %1").arg(step);
        if (target->startsWith(QLatin1Char('/')))
            walked.clear();
        pending = target->split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return QString();
}

namespace {
// Why the system would not open the file, as TrustedFile tells it.
TrustedFile openFailure(int error) {
    if (error == ENOENT)
        return failed(TrustedFile::Status::Missing, QString());
    if (error == ELOOP)
        return failed(TrustedFile::Status::Refused, QStringLiteral("es un enlace simbólico"));
    return failed(TrustedFile::Status::Unreadable, qt_error_string(error));
}

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("ocupa más de %1 bytes").arg(maxBytes);
}

// What the opened file breaks of the rule; a status of Read when it breaks nothing.
TrustedFile checkedDescriptor(int fd, qint64 maxBytes) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failed(TrustedFile::Status::Unreadable, qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        return failed(TrustedFile::Status::Refused, QStringLiteral("no es un archivo normal"));
    if (!ownedByUserOrRoot(status))
        return failed(TrustedFile::Status::Refused, QStringLiteral("pertenece a otro usuario"));
    if (othersMayWrite(status))
        return failed(TrustedFile::Status::Refused,
                      QStringLiteral("otros usuarios pueden modificarlo"));
    if (status.st_size > maxBytes)
        return failed(TrustedFile::Status::Refused, tooLarge(maxBytes));
    return failed(TrustedFile::Status::Read, QString());
}

// The file's bytes, read up to one byte past the budget whatever fstat said: the file may grow.
TrustedFile readUpTo(int fd, qint64 maxBytes) {
    TrustedFile result;
    result.status = TrustedFile::Status::Read;
    result.bytes.resize(qsizetype(maxBytes) + 1);
    qint64 total = 0;
    while (total <= maxBytes) {
        const ssize_t got = ::read(fd, result.bytes.data() + total, size_t(maxBytes + 1 - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(TrustedFile::Status::Unreadable, qt_error_string(errno));
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return failed(TrustedFile::Status::Refused, tooLarge(maxBytes));
    result.bytes.truncate(qsizetype(total));
    return result;
}
} // namespace

TrustedFile TrustedFile::read(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (const QString unsafe = unsafeFolders(info.absolutePath()); !unsafe.isEmpty())
        return failed(Status::Refused, unsafe);
    // The file is opened in the folder the links lead to, which passed the same rule.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    if (folder.isEmpty())
        return failed(Status::Missing, QString());
    const QString real = QDir(folder).filePath(info.fileName());
    // A device is not even opened (opening one may act on it); the checks on what is opened
    // below still decide.
    if (struct stat named{}; ::lstat(QFile::encodeName(real).constData(), &named) == 0 &&
                             !S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode))
        return failed(Status::Refused, QStringLiteral("no es un archivo normal"));
    // Non-blocking, so that a pipe put there cannot hold the interface thread at the open; it
    // is refused below as what it is.
    const Descriptor fd(::open(QFile::encodeName(real).constData(),
                               O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return openFailure(errno);
    if (TrustedFile checked = checkedDescriptor(fd.get(), maxBytes); checked.status != Status::Read)
        return checked;
    return readUpTo(fd.get(), maxBytes);
}
