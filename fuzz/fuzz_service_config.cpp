// The service settings: a site file and the environment, as the input gives them, through the
// configuration's loader. The input is the site file's text, then a line "--", then one line
// per variable: a digit naming it (0 host, 1 HTTP port, 2 HTTPS port, 3 CA file, 4 plain HTTP)
// followed by its value. The loader runs in a folder of its own holding authority files the
// seeds name: good.pem, empty.pem (no certificate), open.pem (others may write it) and
// link.pem (a link to good.pem).
//
// Each field is compared with the input: a value the environment gives is taken when it is
// usable (a host of the allowed characters, a port that is the number written, a switch word)
// and otherwise leaves the field as it is without the environment; a host is always one the
// pattern allows; an extra authority is always a file that the rules trust, with its bytes.

#include "core/console.h"
#include "core/service_config.h"
#include "fuzz_support.h"

#include <array>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const std::array<QString, 5> kVariables{
    QStringLiteral("QUELVAN_SERVICE_HOST"), QStringLiteral("QUELVAN_SERVICE_HTTP_PORT"),
    QStringLiteral("QUELVAN_SERVICE_HTTPS_PORT"), QStringLiteral("QUELVAN_SERVICE_CA_FILE"),
    QStringLiteral("QUELVAN_SERVICE_PLAIN_HTTP")};

QTemporaryDir* folder = nullptr;
Console* console = nullptr;
qint64 files = 0; // writes of the site file

bool write(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A host: letters, digits, dots and hyphens, or an IPv6 address in brackets.
bool allowedHost(const QString& host) {
    auto all = [](QStringView text, auto allowed) {
        if (text.isEmpty())
            return false;
        for (const QChar c : text)
            if (c.unicode() > 127 || !allowed(char(c.unicode())))
                return false;
        return true;
    };
    const auto name = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    };
    const auto address = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
               c == ':' || c == '.';
    };
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) && host.size() > 2)
        return all(QStringView(host).mid(1, host.size() - 2), address);
    return all(host, name);
}

// What the input's text says of a port: usable or not, and the number it writes (none when
// empty).
struct PortText {
    bool usable = false;
    std::optional<quint16> port;
};

PortText portText(const QString& text) {
    if (text.isEmpty())
        return {true, std::nullopt};
    if (text.size() > 5)
        return {};
    int value = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > '9')
            return {};
        value = value * 10 + c.digitValue();
    }
    if (value < 1 || value > 65535)
        return {};
    return {true, quint16(value)};
}

std::optional<bool> switchText(const QString& text) {
    const QString word = text.toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// The rules for a trusted authority, seen from outside: a regular file, not a link, of the
// user or root, that nobody else may write, holding the bytes the loader took.
bool trustedAuthority(const ServiceConfig& config) {
    if (config.caFile.isEmpty())
        return config.extraCertificates.isEmpty();
    struct stat status {};
    if (::lstat(QFile::encodeName(config.caFile).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode) || (status.st_mode & (S_IWGRP | S_IWOTH)) ||
        (status.st_uid != ::getuid() && status.st_uid != 0))
        return false;
    QFile file(config.caFile);
    return file.open(QIODevice::ReadOnly) && file.readAll() == config.extraCertificates &&
           config.extraCertificates.contains("-----BEGIN CERTIFICATE-----");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    folder = new QTemporaryDir;
    console = new Console(nullptr);
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    if (!folder->isValid() || !QDir::setCurrent(folder->path()) ||
        !write(QStringLiteral("good.pem"), pem, 0644) ||
        !write(QStringLiteral("empty.pem"), "x", 0644) ||
        !write(QStringLiteral("open.pem"), pem, 0666) ||
        !QFile::link(QStringLiteral("good.pem"), QStringLiteral("link.pem")))
        fuzzFail(__FILE__, __LINE__, "cannot prepare the authority files");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype mark = input.startsWith("--\n") ? 0 : input.indexOf("\n--\n");
    const QByteArray site = mark < 0 ? input : input.left(mark);
    QProcessEnvironment environment;
    if (mark >= 0) {
        const QByteArray variables = input.mid(mark + (mark == 0 ? 3 : 4));
        for (const QByteArray& line : variables.split('\n'))
            if (!line.isEmpty() && line[0] >= '0' && line[0] <= '4')
                environment.insert(kVariables[size_t(line[0] - '0')],
                                   QString::fromUtf8(line.mid(1)));
    }
    // The site file, written again for each load with a time of its own: QSettings keeps what
    // it read of a path while its size and time stay the same (and, for a file it could not
    // parse, forgets that it could not).
    const QString path = folder->filePath(QStringLiteral("site.conf"));
    const auto siteFile = [&site, &path] {
        QFile file(path);
        if (!write(path, site, 0644) || !file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(QDateTime::fromSecsSinceEpoch(++files),
                              QFileDevice::FileModificationTime))
            fuzzFail(__FILE__, __LINE__, "cannot write the site file");
        return path;
    };
    const ServiceConfig config = ServiceConfig::load(siteFile(), environment, *console);
    FUZZ_CHECK(allowedHost(config.host));
    FUZZ_CHECK(trustedAuthority(config));
    // Each setting depends on its own sources alone, so the values without the environment are
    // the ones that each unusable variable must leave.
    const ServiceConfig before = ServiceConfig::load(siteFile(), {}, *console);
    FUZZ_CHECK(allowedHost(before.host));
    for (size_t i = 0; i < kVariables.size(); ++i) {
        if (!environment.contains(kVariables[i]))
            continue;
        const QString text = environment.value(kVariables[i]).trimmed();
        switch (i) {
        case 0:
            FUZZ_CHECK(config.host == (allowedHost(text) ? text : before.host));
            break;
        case 1:
        case 2: {
            const PortText given = portText(text);
            const std::optional<quint16>& port = i == 1 ? config.httpPort : config.httpsPort;
            FUZZ_CHECK(port ==
                       (given.usable ? given.port : (i == 1 ? before.httpPort : before.httpsPort)));
            break;
        }
        case 3:
            FUZZ_CHECK(text.isEmpty() ? config.caFile.isEmpty()
                                      : config.caFile == text || config.caFile == before.caFile);
            break;
        case 4:
            FUZZ_CHECK(config.plainHttp == switchText(text).value_or(before.plainHttp));
            break;
        }
    }
    return 0;
}
