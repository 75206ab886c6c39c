#pragma once

#include "core/proxy_settings.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>

class Console;
class QProcessEnvironment;

// Where the web service lives: the one setting of the system. Each value comes from the
// build-time default, then the site configuration file, then the environment (README,
// "Configuration" and "Site configuration").
struct ServiceConfig {
    QString host = QStringLiteral("127.0.0.1");
    std::optional<quint16> httpPort;  // none: 80
    std::optional<quint16> httpsPort; // none: 443
    QString caFile;
    // The certificates (PEM) read from caFile, trusted in addition to the system's for the
    // service host.
    QByteArray extraCertificates;
    // The sign-in, the records, notices, history and profile over plain HTTP on httpPort, for
    // a service without TLS on those paths: the password and the records then travel in
    // clear. Off unless set.
    bool plainHttp = false;
    // The proxy of every request and the hosts that go around it (site file keys `proxy` and
    // `no_proxy`); the environment's proxy variables win over them unless the file locks them.
    ProxySettings proxies;

    QUrl httpUrl(const QString& path) const;
    QUrl httpsUrl(const QString& path) const;
    // The address of the sign-in, record, notice, history and profile requests: HTTPS, or
    // plain HTTP with plainHttp.
    QUrl requestUrl(const QString& path) const;

    // The build-time defaults, then the [service] group of the INI file `siteFile` (a missing
    // file is normal), then `environment`, except for the settings the file's `lock` key names
    // ("all", or keys separated by commas), whose environment values are ignored with one
    // console line. A value that cannot be used keeps the one before
    // it and writes one clear console line, as does a file that cannot be read or used. Read
    // once per process: QSettings keeps what it read of a path while the file is unchanged.
    static ServiceConfig load(const QString& siteFile, const QProcessEnvironment& environment,
                              Console& console);
    // The site file to read: QUELVAN_SITE_CONFIG when it is set (empty: none), otherwise the
    // installed one (/etc/quelvan-desktop/service.conf in the package).
    static QString siteFile(const QProcessEnvironment& environment);
    // The same with `installed` for the installed file.
    static QString siteFile(const QProcessEnvironment& environment, const QString& installed);
    // The site file to read: siteFile()'s, except that an installed file that locks settings
    // (its `lock` key) is read whatever QUELVAN_SITE_CONFIG names, with one console line.
    static QString chosenSiteFile(const QProcessEnvironment& environment, const QString& installed,
                                  Console& console);
    // load() with this process's site file and environment.
    static ServiceConfig fromSystem(Console& console);
};
