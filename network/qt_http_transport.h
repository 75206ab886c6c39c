#pragma once

#include "core/http_transport.h"

#include <memory>
#include <QList>
#include <QSslCertificate>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The transport on QtNetwork: one QNetworkAccessManager without cookies, cache, strict
// transport security, HTTP/2 or redirects of its own, made on the first request (a child of the
// transport). A POST body is a OneShotBody, so that Qt's silent resend on a connection that
// closed before the answer fails instead of sending the record twice. A request that follows
// redirects is sent again hop by hop here, each hop under what is left of the chain's limits.
class QtHttpTransport : public HttpTransport {
    Q_OBJECT
public:
    explicit QtHttpTransport(QObject* parent = nullptr);
    ~QtHttpTransport() override;

    void send(const HttpRequest& request, QObject* context, Callback done) override;

private:
    struct Pending;
    using PendingPtr = std::shared_ptr<Pending>;

    QNetworkAccessManager& network();
    QNetworkRequest networkRequest(const HttpRequest& request);
    QNetworkReply* start(const HttpRequest& request);
    void startClock(const PendingPtr& pending);
    void startHop(const PendingPtr& pending);
    void follow(const PendingPtr& pending, const QNetworkReply& reply, qint64 bodyBytes);

    static void settle(const PendingPtr& pending, HttpResult result, bool abort);
    static void refuse(const PendingPtr& pending, const QString& why);
    static void readHead(const PendingPtr& pending, QNetworkReply& reply);
    static void readBody(const PendingPtr& pending, QNetworkReply& reply);
    // Whether the answer of `reply` is complete; refuses it when it is not.
    static bool readComplete(const PendingPtr& pending, QNetworkReply& reply, int status);
    void finish(const PendingPtr& pending, QNetworkReply& reply);

    QNetworkAccessManager* m_network = nullptr;
    // The certificates of the last PEM text asked for, read once.
    QByteArray m_pem;
    QList<QSslCertificate> m_certificates;
};
