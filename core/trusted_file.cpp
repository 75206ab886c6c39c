#include "trusted_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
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

// Why one of the folders from the root down to `folder` (a canonical path) lets someone else
// swap what it holds; empty when none does.
QString unsafeFolder(const QString& folder) {
    QStringList folders{QStringLiteral("/")};
    QString current;
    for (const QString& name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        folders << (current += QLatin1Char('/') + name);
    for (const QString& each : folders) {
        struct stat status {};
        if (::stat(QFile::encodeName(each).constData(), &status) != 0)
            return QStringLiteral("no se pudo comprobar la carpeta %1: %2")
                .arg(each, qt_error_string(errno));
        if (!ownedByUserOrRoot(status))
            return QStringLiteral("la carpeta %1 pertenece a otro usuario").arg(each);
        if (othersMayWrite(status) && !(status.st_mode & S_ISVTX))
            return QStringLiteral("otros usuarios pueden modificar la carpeta %1").arg(each);
    }
    return QString();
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

TrustedFile TrustedFile::read(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    // The folders are checked where they really are, so a link among them leads to folders
    // that pass the same rule.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    if (folder.isEmpty())
        return failed(Status::Missing, QString());
    if (const QString unsafe = unsafeFolder(folder); !unsafe.isEmpty())
        return failed(Status::Refused, unsafe);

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
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return failed(Status::Missing, QString());
        if (errno == ELOOP)
            return failed(Status::Refused, QStringLiteral("es un enlace simbólico"));
        return failed(Status::Unreadable, qt_error_string(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return failed(Status::Unreadable, qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        return failed(Status::Refused, QStringLiteral("no es un archivo normal"));
    if (!ownedByUserOrRoot(status))
        return failed(Status::Refused, QStringLiteral("pertenece a otro usuario"));
    if (othersMayWrite(status))
        return failed(Status::Refused, QStringLiteral("otros usuarios pueden modificarlo"));
    const QString tooLarge = QStringLiteral("ocupa más de %1 bytes").arg(maxBytes);
    if (status.st_size > maxBytes)
        return failed(Status::Refused, tooLarge);

    // The size is read up to one byte past the budget, whatever fstat said: the file may grow.
    TrustedFile result;
    result.status = Status::Read;
    result.bytes.resize(qsizetype(maxBytes) + 1);
    qint64 total = 0;
    while (total <= maxBytes) {
        const ssize_t got =
            ::read(fd.get(), result.bytes.data() + total, size_t(maxBytes + 1 - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(Status::Unreadable, qt_error_string(errno));
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return failed(Status::Refused, tooLarge);
    result.bytes.truncate(qsizetype(total));
    return result;
}
