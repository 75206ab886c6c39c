#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <QUrl>

class Console;

// Where the web service lives: the one setting of the system. Build-time defaults, overridden
// at run time by QUELVAN_SERVICE_HOST, QUELVAN_SERVICE_HTTP_PORT, QUELVAN_SERVICE_HTTPS_PORT,
// QUELVAN_SERVICE_CA_FILE and QUELVAN_SERVICE_PLAIN_HTTP.
struct ServiceConfig {
    QString host = QStringLiteral("127.0.0.1");
    std::optional<quint16> httpPort;
    std::optional<quint16> httpsPort;
    QString caFile;
    // The certificates (PEM) read from caFile, trusted in addition to the system's for the
    // service host.
    QByteArray extraCertificates;
    // The sign-in, the records, notices, history and profile over plain HTTP on httpPort, for
    // a service without TLS on those paths: the password and the records then travel in
    // clear. Off unless set.
    bool plainHttp = false;

    QUrl httpUrl(const QString& path) const;
    QUrl httpsUrl(const QString& path) const;
    // The address of the sign-in, record, notice, history and profile requests: HTTPS, or
    // plain HTTP with plainHttp.
    QUrl requestUrl(const QString& path) const;

    // The build-time defaults with the environment's overrides. An unusable value keeps the
    // default and writes a clear console line.
    static ServiceConfig fromEnvironment(Console& console);
};
