#pragma once

#include "core/http_transport.h"

#include <QList>
#include <QSslCertificate>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The transport on QtNetwork: one QNetworkAccessManager without cookies, cache, strict
// transport security, HTTP/2 or redirects, made on the first request (a child of the transport). A
// POST body is a OneShotBody, so that Qt's silent resend on a connection that closed before
// the answer fails instead of sending the record twice.
class QtHttpTransport : public HttpTransport {
    Q_OBJECT
public:
    explicit QtHttpTransport(QObject* parent = nullptr);
    ~QtHttpTransport() override;

    void send(const HttpRequest& request, QObject* context, Callback done) override;

private:
    QNetworkAccessManager& network();
    QNetworkRequest networkRequest(const HttpRequest& request);
    QNetworkReply* start(const HttpRequest& request);
    void track(QNetworkReply* reply, const HttpRequest& request, QObject* context, Callback done);

    QNetworkAccessManager* m_network = nullptr;
    // The certificates of the last PEM text asked for, read once.
    QByteArray m_pem;
    QList<QSslCertificate> m_certificates;
};
