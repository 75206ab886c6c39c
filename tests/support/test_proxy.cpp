#include "test_proxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
// The value of the header `name` in a request's head; empty when it has none.
QByteArray headerValue(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Bytes from each end go to the other; either end closing closes both.
void splice(QTcpSocket* client, QTcpSocket* upstream) {
    QObject::connect(client, &QTcpSocket::readyRead, upstream,
                     [client, upstream] { upstream->write(client->readAll()); });
    QObject::connect(upstream, &QTcpSocket::readyRead, client,
                     [client, upstream] { client->write(upstream->readAll()); });
    QObject::connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
    QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
}
} // namespace

TestProxy::TestProxy(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &TestProxy::accept);
    m_server->listen(QHostAddress::LocalHost);
}

TestProxy::~TestProxy() = default;

quint16 TestProxy::port() const {
    return m_server->serverPort();
}

QByteArray TestProxy::address() const {
    return "http://127.0.0.1:" + QByteArray::number(port());
}

void TestProxy::requireCredentials(const QByteArray& user, const QByteArray& password) {
    m_expected = "Basic " + (user + ':' + password).toBase64();
}

void TestProxy::accept() {
    while (QTcpSocket* client = m_server->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { readHead(client); });
    }
}

// Reads the heads that arrive on a connection not yet passed on, one at a time.
void TestProxy::readHead(QTcpSocket* client) {
    for (;;) {
        const QByteArray pending = client->peek(64 * 1024);
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = client->read(end + 4);
        if (!answerHead(client, head))
            return;
    }
}

// A head that lacks the credentials gets 407 and leaves the connection open for the next;
// one that has them is passed on (false: the connection is no longer the proxy's to read).
bool TestProxy::answerHead(QTcpSocket* client, const QByteArray& head) {
    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
    ProxiedRequest request{words.value(0), words.value(1),
                           headerValue(head, "Proxy-Authorization")};
    if (!m_expected.isEmpty() && request.credentials != m_expected) {
        // The body of a refused plain request is read and dropped.
        client->read(headerValue(head, "Content-Length").toLongLong());
        m_requests << request;
        client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                      "Proxy-Authenticate: Basic realm=\"oficina\"\r\n"
                      "Content-Length: 0\r\n\r\n");
        return true;
    }
    request.passed = true;
    m_requests << request;
    pass(client, request, head);
    return false;
}

// A CONNECT opens a tunnel to its target; a plain request goes on in origin form.
void TestProxy::pass(QTcpSocket* client, const ProxiedRequest& request, const QByteArray& head) {
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    const bool tunnel = request.method == "CONNECT";
    const QUrl target = QUrl::fromEncoded(tunnel ? "//" + request.target : request.target);
    auto* upstream = new QTcpSocket(client);
    QByteArray forward;
    if (!tunnel) {
        const QByteArray origin = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        forward = request.method + ' ' + (origin.isEmpty() ? "/" : origin) +
                  head.mid(head.indexOf(" HTTP/"));
    }
    connect(upstream, &QTcpSocket::connected, client, [client, upstream, tunnel, forward] {
        // From here on an error of the upstream is its end, which splice() passes on.
        QObject::disconnect(upstream, &QTcpSocket::errorOccurred, client, nullptr);
        if (tunnel)
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        upstream->write(forward + client->readAll());
        splice(client, upstream);
    });
    connect(upstream, &QTcpSocket::errorOccurred, client, [client] {
        client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        client->disconnectFromHost();
    });
    upstream->connectToHost(QHostAddress::LocalHost, quint16(target.port()));
}
