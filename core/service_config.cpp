#include "service_config.h"

#include "core/console.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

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

namespace {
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

// A file that decides whom the app trusts must be the user's own (or the system's) and
// writable by nobody else; otherwise why it is refused.
QString unsafeTrustFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const uint owner = info.ownerId();
    if (owner != uint(::getuid()) && owner != 0)
        return QStringLiteral("pertenece a otro usuario");
    if (info.permissions() & (QFile::WriteGroup | QFile::WriteOther))
        return QStringLiteral("otros usuarios pueden modificarlo");
    return QString();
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

    config.caFile = setting("QUELVAN_SERVICE_CA_FILE", QUELVAN_DEFAULT_CA_FILE);
    if (!config.caFile.isEmpty()) {
        QFile file(config.caFile);
        const QString unsafe = unsafeTrustFile(config.caFile);
        if (!unsafe.isEmpty()) {
            console.line(QStringLiteral("Servicio: no se confía en el certificado %1: %2")
                             .arg(config.caFile, unsafe));
        } else if (!file.open(QIODevice::ReadOnly)) {
            console.line(QStringLiteral("Servicio: no se pudo leer el certificado %1: %2")
                             .arg(config.caFile, file.errorString()));
        } else {
            const QByteArray pem = file.readAll();
            if (pem.contains("-----BEGIN CERTIFICATE-----"))
                config.extraCertificates = pem;
            else
                console.line(QStringLiteral("Servicio: %1 no contiene ningún certificado PEM")
                                 .arg(config.caFile));
        }
    }
    return config;
}
