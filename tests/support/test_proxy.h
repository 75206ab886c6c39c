// A loopback HTTP proxy for the tests: it opens CONNECT tunnels (HTTPS through a proxy) and
// passes plain requests in absolute form on to their server, may ask for credentials (Basic),
// and records what each request asked of it. It serves hosts on 127.0.0.1 only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

struct ProxiedRequest {
    QByteArray method;      // "CONNECT", "GET", "POST"...
    QByteArray target;      // "127.0.0.1:8443", or "http://127.0.0.1:8080/path"
    QByteArray credentials; // the value of Proxy-Authorization; empty when none was sent
    bool passed = false;    // whether the proxy let it through
};

class TestProxy : public QObject {
    Q_OBJECT

public:
    // Starts listening on 127.0.0.1 at once.
    explicit TestProxy(QObject* parent = nullptr);
    ~TestProxy() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QByteArray address() const;
    // From now on a request without Basic credentials of `user` and `password` is answered
    // "407 Proxy Authentication Required", and the connection stays open for another try.
    void requireCredentials(const QByteArray& user, const QByteArray& password);

    QList<ProxiedRequest> requests() const { return m_requests; }

private:
    void accept();
    void readHead(QTcpSocket* client);
    bool answerHead(QTcpSocket* client, const QByteArray& head);
    void pass(QTcpSocket* client, const ProxiedRequest& request, const QByteArray& head);

    QTcpServer* m_server = nullptr;
    QByteArray m_expected; // the Proxy-Authorization value that passes; empty: none needed
    QList<ProxiedRequest> m_requests;
};
