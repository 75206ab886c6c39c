#include "service_config.h"

#include "core/console.h"
#include "core/trusted_file.h"

#include <QRegularExpression>

#ifndef QUELVAN_DEFAULT_HOST
#define QUELVAN_DEFAULT_HOST "127.0.0.1"
#endif
#ifndef QUELVAN_DEFAULT_HTTP_PORT
#define QUELVAN_DEFAULT_HTTP_PORT ""
#endif
#ifndef QUELVAN_DEFAULT_HTTPS_PORT
#define QUELVAN_DEFAULT_HTTPS_PORT ""
#endif
#ifndef QUELVAN_DEFAULT_CA_FILE
#define QUELVAN_DEFAULT_CA_FILE ""
#endif
#ifndef QUELVAN_DEFAULT_PLAIN_HTTP
#define QUELVAN_DEFAULT_PLAIN_HTTP "0"
#endif

namespace {
// A bundle of authorities is a few hundred KiB (the system's whole list is about 200 KiB).
constexpr qint64 kMaxCaFileBytes = 1024 * 1024;

QUrl makeUrl(const QString& scheme, const QString& host, std::optional<quint16> port,
             const QString& path) {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (port)
        url.setPort(*port);
    url.setPath(path);
    return url;
}

std::optional<quint16> parsePort(const QString& text, bool* ok) {
    *ok = true;
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const uint value = text.toUInt(&number);
    if (!number || value == 0 || value > 65535) {
        *ok = false;
        return std::nullopt;
    }
    return quint16(value);
}

std::optional<bool> parseSwitch(const QString& text) {
    const QString word = text.toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no"))
        return false;
    return std::nullopt;
}

QString setting(const char* variable, const char* fallback) {
    const QByteArray value = qgetenv(variable);
    return value.isNull() ? QString::fromUtf8(fallback) : QString::fromUtf8(value).trimmed();
}
} // namespace

QUrl ServiceConfig::httpUrl(const QString& path) const {
    return makeUrl(QStringLiteral("http"), host, httpPort, path);
}

QUrl ServiceConfig::httpsUrl(const QString& path) const {
    return makeUrl(QStringLiteral("https"), host, httpsPort, path);
}

QUrl ServiceConfig::requestUrl(const QString& path) const {
    return plainHttp ? httpUrl(path) : httpsUrl(path);
}

ServiceConfig ServiceConfig::fromEnvironment(Console& console) {
    ServiceConfig config;
    const QString host = setting("QUELVAN_SERVICE_HOST", QUELVAN_DEFAULT_HOST);
    // A host name or an address; anything else (a scheme, a path, spaces) is refused.
    static const QRegularExpression hostPattern(
        QStringLiteral("^[A-Za-z0-9.-]+$|^\\[[0-9A-Fa-f:.]+\\]$"));
    if (hostPattern.match(host).hasMatch())
        config.host = host;
    else
        console.line(QStringLiteral("Servicio: el host \"%1\" no es válido; se usa %2")
                         .arg(host, config.host));

    bool ok = true;
    const QString httpPort = setting("QUELVAN_SERVICE_HTTP_PORT", QUELVAN_DEFAULT_HTTP_PORT);
    config.httpPort = parsePort(httpPort, &ok);
    if (!ok)
        console.line(QStringLiteral("Servicio: el puerto HTTP \"%1\" no es válido; se usa el 80")
                         .arg(httpPort));
    const QString httpsPort = setting("QUELVAN_SERVICE_HTTPS_PORT", QUELVAN_DEFAULT_HTTPS_PORT);
    config.httpsPort = parsePort(httpsPort, &ok);
    if (!ok)
        console.line(QStringLiteral("Servicio: el puerto HTTPS \"%1\" no es válido; se usa el 443")
                         .arg(httpsPort));

    const QString plain = setting("QUELVAN_SERVICE_PLAIN_HTTP", QUELVAN_DEFAULT_PLAIN_HTTP);
    if (const std::optional<bool> on = parseSwitch(plain))
        config.plainHttp = *on;
    else
        console.line(QStringLiteral("Servicio: \"%1\" no es un valor válido para HTTP sin cifrar "
                                    "(1, true, yes, 0, false o no); sigue desactivado")
                         .arg(plain));

    const QString caFile = setting("QUELVAN_SERVICE_CA_FILE", QUELVAN_DEFAULT_CA_FILE);
    if (!caFile.isEmpty()) {
        // Read once, from the file that was checked: no link, the user's or root's, writable by
        // nobody else, in folders nobody else can change.
        const TrustedFile file = TrustedFile::read(caFile, kMaxCaFileBytes);
        switch (file.status) {
        case TrustedFile::Status::Read:
            if (file.bytes.contains("-----BEGIN CERTIFICATE-----")) {
                config.caFile = caFile;
                config.extraCertificates = file.bytes;
            } else {
                console.line(
                    QStringLiteral("Servicio: %1 no contiene ningún certificado PEM").arg(caFile));
            }
            break;
        case TrustedFile::Status::Missing:
            console.line(QStringLiteral("Servicio: no se pudo leer el certificado %1: no existe")
                             .arg(caFile));
            break;
        case TrustedFile::Status::Unreadable:
            console.line(QStringLiteral("Servicio: no se pudo leer el certificado %1: %2")
                             .arg(caFile, file.reason));
            break;
        case TrustedFile::Status::Refused:
            console.line(QStringLiteral("Servicio: no se confía en el certificado %1: %2")
                             .arg(caFile, file.reason));
            break;
        }
    }
    return config;
}
