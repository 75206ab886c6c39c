/*
 * Runs a scripted HTTP/1.1 server on the loopback address in the test's own event loop, over plain
 * TCP or TLS. Bytes from a socket gather in its Connection until processBuffer can cut one whole
 * request out of them; that request is recorded, announced by a signal and answered from the
 * script queue of its path. A connection handles one request at a time: `busy` holds back later
 * ones until finishResponse clears it and parses the buffer again. The static helpers at the end
 * make a throwaway certificate authority with the openssl command and split multipart bodies.
 */
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first match wins when a name is repeated. An absent header and one with an empty value look
// alike here; hasHeaderNamed tells them apart.
QByteArray headerValue(const HttpHeaderList& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool hasHeaderNamed(const HttpHeaderList& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (sameName(header.first, name))
            return true;
    }
    return false;
}

// Reads "Name: value" lines separated by CRLF. Returns false on a line without a colon.
bool parseHeaderLines(const QByteArray& block, HttpHeaderList* headers) {
    if (block.isEmpty())
        return true;
    const QList<QByteArray> lines = block.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

// The value of one parameter of a header such as Content-Type or Content-Disposition
// ("form-data; name=\"a\"; filename=\"b.png\""), unquoted. Empty when absent.
QByteArray headerParameter(const QByteArray& value, const QByteArray& parameter) {
    // The text before the first semicolon is the main value and is skipped. Each round then reads
    // one key and value: `form-data; name="a"; filename="b.png"` gives name and a, then filename
    // and b.png, until a key matches.
    qsizetype pos = value.indexOf(';');
    while (pos >= 0 && pos < value.size()) {
        ++pos;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t'))
            ++pos;
        const qsizetype eq = value.indexOf('=', pos);
        if (eq < 0)
            return {};
        const QByteArray key = value.mid(pos, eq - pos).trimmed();
        qsizetype cursor = eq + 1;
        QByteArray result;
        if (cursor < value.size() && value[cursor] == '"') {
            ++cursor;
            while (cursor < value.size() && value[cursor] != '"') {
                if (value[cursor] == '\\' && cursor + 1 < value.size())
                    ++cursor;
                result.append(value[cursor]);
                ++cursor;
            }
            ++cursor; // closing quote
            // Searching from beyond the closing quote keeps a semicolon inside the quotes, as in
            // "a;b.png", part of the value.
            pos = value.indexOf(';', cursor);
        } else {
            const qsizetype end = value.indexOf(';', cursor);
            result = value.mid(cursor, end < 0 ? -1 : end - cursor).trimmed();
            pos = end;
        }
        if (sameName(key, parameter))
            return result;
    }
    return {};
}

// Incomplete means that more bytes may still make a valid request, so the buffer is kept and
// parsed again after the next read; Malformed is final and earns a 400.
enum class ParseResult { Incomplete, Complete, Malformed };

// Decodes a chunked body that starts at `from`. On success sets *end to the first byte after the
// last chunk and its trailers.
ParseResult decodeChunked(const QByteArray& buffer, qsizetype from, QByteArray* body,
                          qsizetype* end) {
    // No progress is kept between calls: with chunks missing, the next attempt starts over at
    // `from`. For `5\r\nhello\r\n0\r\n\r\n` the size line gives 5, `hello` is taken, the zero
    // chunk and its empty line end the body, and *end lies 15 bytes after `from`.
    qsizetype pos = from;
    body->clear();
    for (;;) {
        const qsizetype eol = buffer.indexOf("\r\n", pos);
        if (eol < 0)
            return ParseResult::Incomplete;
        QByteArray sizeText = buffer.mid(pos, eol - pos);
        // Chunk extensions are cut off before the hexadecimal size is read: `1a;x=y` means 26
        // bytes.
        const qsizetype semicolon = sizeText.indexOf(';');
        if (semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return ParseResult::Malformed;
        pos = eol + 2;
        if (size == 0) {
            // Trailer lines, if any, end with an empty line.
            for (;;) {
                const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return ParseResult::Incomplete;
                const bool emptyLine = lineEnd == pos;
                pos = lineEnd + 2;
                if (emptyLine) {
                    *end = pos;
                    return ParseResult::Complete;
                }
            }
        }
        // Waiting for the chunk's closing line break too lets the check below tell a wrong ending
        // from one that has not arrived yet.
        if (buffer.size() < pos + size + 2)
            return ParseResult::Incomplete;
        body->append(buffer.constData() + pos, size);
        if (buffer.mid(pos + size, 2) != "\r\n")
            return ParseResult::Malformed;
        pos += size + 2;
    }
}

struct ParsedHead {
    qsizetype headerEnd = -1; // index of the first body byte
    RecordedRequest request;
};

// Judges nothing until the blank line has arrived, so even a bad request line stays Incomplete
// until then. The request line must have exactly three fields; a doubled space adds an empty one
// and makes it Malformed.
ParseResult parseHead(const QByteArray& buffer, ParsedHead* head) {
    const qsizetype blankLine = buffer.indexOf("\r\n\r\n");
    if (blankLine < 0)
        return ParseResult::Incomplete;
    const qsizetype firstLineEnd = buffer.indexOf("\r\n");
    const QList<QByteArray> parts = buffer.left(firstLineEnd).split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() ||
        !parts[2].startsWith("HTTP/"))
        return ParseResult::Malformed;
    head->request.method = parts[0];
    head->request.path = parts[1];
    head->request.httpVersion = parts[2];
    const QByteArray block = buffer.mid(firstLineEnd + 2, blankLine - firstLineEnd - 2);
    if (!parseHeaderLines(block, &head->request.headers))
        return ParseResult::Malformed;
    head->headerEnd = blankLine + 4;
    return ParseResult::Complete;
}

} // namespace

// RecordedRequest

QByteArray RecordedRequest::header(const QByteArray& name) const {
    return headerValue(headers, name);
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    return hasHeaderNamed(headers, name);
}

QByteArray RecordedRequest::pathWithoutQuery() const {
    const qsizetype mark = path.indexOf('?');
    return mark < 0 ? path : path.left(mark);
}

QByteArray RecordedRequest::query() const {
    const qsizetype mark = path.indexOf('?');
    return mark < 0 ? QByteArray() : path.mid(mark + 1);
}

// Response

QByteArray TestHttpServer::Response::serialized() const {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // A Content-Length set by the script goes out as it stands, even if it does not match the
    // body. Otherwise the real size is added, since the client needs it to find the end of the
    // body on a connection that stays open.
    if (!hasHeaderNamed(headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

namespace {
// The status line and headers of an answer whose body ends when the connection closes.
QByteArray closeDelimitedHead(const TestHttpServer::Response& response) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    return head + "Connection: close\r\n\r\n";
}
} // namespace

// TestHttpServer

struct TestHttpServer::Connection {
    QByteArray buffer;
    bool busy = false; // a request is waiting for its answer; later ones wait behind it
    // Set once the interim 100 answer has gone out, so that further reads of the same body do not
    // repeat it; cleared when the request is complete.
    bool continueSent = false;
};

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {
    qRegisterMetaType<RecordedRequest>();
    m_protocols = {QByteArray(QSslConfiguration::NextProtocolHttp1_1)};
    m_unscripted.status = 404;
    m_unscripted.reason = "Not Found";
    // Plain HTTP is served from construction on. listenTls replaces this listener, so port() and
    // url() must be read again after it.
    startServer(new QTcpServer(this));
}

TestHttpServer::~TestHttpServer() {
    close();
}

// Takes over a server that is already a child of this object, after dropping the previous one and
// its connections. Port 0 lets the system pick a free port. A failure to listen only warns;
// isListening() tells the caller.
void TestHttpServer::startServer(QTcpServer* server) {
    close();
    m_server = server;
    // This signal comes when a socket has joined the pending queue, which for TLS is after its
    // handshake. newConnection could come earlier, when nextPendingConnection has nothing to give.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::acceptPending);
    if (!server->listen(QHostAddress::LocalHost, 0))
        qWarning("TestHttpServer: cannot listen: %s", qPrintable(server->errorString()));
}

// A null certificate or key is refused before anything changes, so the current listener goes on.
// Past that check the old listener and its connections are gone, even if the new one cannot
// listen.
bool TestHttpServer::listenTls(const QSslCertificate& cert, const QSslKey& key,
                               const QList<QSslCertificate>& chain) {
    if (cert.isNull() || key.isNull())
        return false;
    auto* server = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(QList<QSslCertificate>{cert} + chain);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setAllowedNextProtocols(m_protocols);
    server->setSslConfiguration(config);
    connect(server, &QSslServer::errorOccurred, this,
            [this](QSslSocket* socket, QAbstractSocket::SocketError) {
                // A socket enters m_connections only after its handshake, so an error from one
                // already there is an ordinary connection error and is not reported as a failed
                // handshake.
                if (!m_connections.count(socket))
                    emit tlsHandshakeFailed(socket->errorString());
            });
    startServer(server);
    // Must follow startServer, whose close() resets the flag; set earlier, url() would give an
    // http address for a TLS server.
    m_tls = true;
    return server->isListening();
}

// Works before or after listenTls: the list is kept for a later TLS start, and a running TLS
// server uses it for new connections. Those already negotiated keep their protocol.
void TestHttpServer::setOfferedProtocols(const QList<QByteArray>& protocols) {
    m_protocols = protocols;
    if (auto* server = qobject_cast<QSslServer*>(m_server)) {
        QSslConfiguration config = server->sslConfiguration();
        config.setAllowedNextProtocols(m_protocols);
        server->setSslConfiguration(config);
    }
}

void TestHttpServer::close() {
    if (m_server) {
        m_server->close();
        m_server->disconnect(this);
        delete m_server;
        m_server = nullptr;
    }
    m_tls = false;
    // abort() can emit `disconnected`, whose handler erases from m_connections. Moving the map out
    // keeps this walk apart from such changes, and disconnecting each socket first stops the
    // handler from running.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& [socket, connection] : connections) {
        socket->disconnect(this);
        socket->abort();
        // Deletion is put off because close() may be called from a requestReceived handler, while
        // this socket's own readyRead is still on the stack.
        socket->deleteLater();
    }
}

bool TestHttpServer::isListening() const {
    return m_server && m_server->isListening();
}

quint16 TestHttpServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

QUrl TestHttpServer::url(const QString& path) const {
    const QString scheme = m_tls ? QStringLiteral("https") : QStringLiteral("http");
    // The numeric address matches the IPv4 listener, whereas `localhost` could resolve to IPv6.
    // `path` is appended directly to the port, so it must start with a slash.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

// Repeated calls edit the last queued response instead of adding one; enqueue adds. Don't keep the
// reference: it is dead once its response leaves the queue through takeResponse or one of the
// clearing calls.
TestHttpServer::Response& TestHttpServer::on(const QString& path) {
    auto& queue = m_scripts[path];
    if (queue.empty())
        queue.emplace_back();
    return queue.back();
}

void TestHttpServer::enqueue(const QString& path, const Response& response) {
    m_scripts[path].push_back(response);
}

void TestHttpServer::clearScript(const QString& path) {
    m_scripts.erase(path);
}

void TestHttpServer::clearScripts() {
    m_scripts.clear();
}

QList<RecordedRequest> TestHttpServer::requestsTo(const QString& path) const {
    QList<RecordedRequest> result;
    const QByteArray wanted = path.toUtf8();
    for (const RecordedRequest& request : m_requests) {
        if (request.pathWithoutQuery() == wanted)
            result.append(request);
    }
    return result;
}

TestHttpServer::Response TestHttpServer::takeResponse(const QByteArray& pathWithoutQuery) {
    const auto it = m_scripts.find(QString::fromUtf8(pathWithoutQuery));
    if (it == m_scripts.end() || it->second.empty())
        return m_unscripted;
    auto& queue = it->second;
    // Answers are used up in order, but the last one stays for all later requests: with A and B
    // queued, three requests get A, B and B. The copy is needed because the entry may be removed
    // next.
    Response response = queue.front();
    if (queue.size() > 1)
        queue.pop_front();
    return response;
}

void TestHttpServer::acceptPending() {
    // `m_server` is tested in each round because onReadyRead below can run a handler that closes
    // the server.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // A pending socket belongs to the server. Without a new parent, deleting m_server in
        // close() would destroy it before the loop there reaches it.
        socket->setParent(this);
        ++m_connectionCount;
        m_connections.emplace(socket, std::make_unique<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // An entry lives no longer than its connection, so a missing one tells delayed code
            // that there is nobody left to answer.
            m_connections.erase(socket);
            socket->deleteLater();
        });
        // Bytes that arrived together with the end of the TLS handshake are already buffered.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->second->buffer += socket->readAll();
    processBuffer(socket);
}

// Handles at most one request per call. Each attempt parses from the start of the buffer, and no
// part of a request is removed until its head and body are both complete.
void TestHttpServer::processBuffer(QTcpSocket* socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& connection = *it->second;
    if (connection.busy)
        return;

    // Empty lines between requests are allowed and ignored.
    while (connection.buffer.startsWith("\r\n"))
        connection.buffer.remove(0, 2);
    if (connection.buffer.isEmpty())
        return;

    ParsedHead head;
    const ParseResult headResult = parseHead(connection.buffer, &head);
    if (headResult == ParseResult::Incomplete)
        return;
    // After a malformed request the start of the next one cannot be found, so the 400 closes the
    // connection, and `busy` keeps the same bytes from being parsed again. The request is neither
    // recorded nor announced.
    if (headResult == ParseResult::Malformed) {
        Response bad;
        bad.status = 400;
        bad.reason = "Bad Request";
        connection.busy = true;
        respond(socket, bad, true);
        return;
    }

    RecordedRequest& request = head.request;
    qsizetype end = head.headerEnd;
    ParseResult bodyResult = ParseResult::Complete;
    // Chunked coding is looked for first, and a Content-Length beside it is ignored. With neither
    // header the request is taken to have no body.
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        bodyResult = decodeChunked(connection.buffer, head.headerEnd, &request.body, &end);
    } else if (request.hasHeader("Content-Length")) {
        bool ok = false;
        // With a head of 120 bytes and a length of 50, a buffer of 150 bytes is Incomplete, while
        // one of 180 leaves 10 bytes for the next request.
        const qlonglong length = request.header("Content-Length").toLongLong(&ok);
        if (!ok || length < 0) {
            bodyResult = ParseResult::Malformed;
        } else if (connection.buffer.size() - head.headerEnd < length) {
            bodyResult = ParseResult::Incomplete;
        } else {
            request.body = connection.buffer.mid(head.headerEnd, length);
            end = head.headerEnd + length;
        }
    }
    if (bodyResult == ParseResult::Incomplete) {
        // A client that sends this header may hold its body back until told to go on, so without
        // the interim answer both sides could sit waiting.
        if (!connection.continueSent && sameName(request.header("Expect"), "100-continue")) {
            connection.continueSent = true;
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        return;
    }
    if (bodyResult == ParseResult::Malformed) {
        Response bad;
        bad.status = 400;
        bad.reason = "Bad Request";
        connection.busy = true;
        respond(socket, bad, true);
        return;
    }

    // Copied before these bytes leave the buffer. It keeps the request as received, chunk framing
    // included, while `body` holds the decoded bytes.
    request.raw = connection.buffer.left(end);
    if (const auto* tls = qobject_cast<QSslSocket*>(socket))
        request.negotiatedProtocol = tls->sslConfiguration().nextNegotiatedProtocol();
    connection.buffer.remove(0, end);
    connection.continueSent = false;
    connection.busy = true;

    const QByteArray connectionHeader = request.header("Connection").toLower();
    // An HTTP/1.1 connection stays open unless the client asks to close it; an HTTP/1.0 one closes
    // unless the client asks to keep it.
    const bool clientCloses =
        connectionHeader.contains("close") ||
        (request.httpVersion == "HTTP/1.0" && !connectionHeader.contains("keep-alive"));

    // Recorded before the signal, so a handler already finds the request in the list. Afterwards
    // the guard catches a socket deleted meanwhile, and the map check catches one that close() has
    // dropped but not yet deleted.
    m_requests.append(request);
    QPointer<QTcpSocket> guard(socket);
    emit requestReceived(request);
    // A handler may have closed the server or changed the script for this path.
    if (!guard || !m_connections.count(socket))
        return;

    // Chosen after the signal, so an answer scripted by a handler serves this very request. It is
    // a copy: script changes made during a delay no longer affect it.
    const Response response = takeResponse(request.pathWithoutQuery());
    const bool closeAfter =
        clientCloses || headerValue(response.headers, "Connection").toLower().contains("close");
    if (response.delayMs > 0 && response.mode != Response::NeverAnswer) {
        // With the socket as context, its destruction cancels the delayed call; a socket only
        // dropped from the map is caught at the top of respond.
        QTimer::singleShot(response.delayMs, socket, [this, socket, response, closeAfter] {
            respond(socket, response, closeAfter);
        });
    } else {
        respond(socket, response, closeAfter);
    }
}

// `closeAfter` counts only for Answer. The other modes end or hold the connection themselves and
// never clear `busy`, so no further request on it is answered.
void TestHttpServer::respond(QTcpSocket* socket, const Response& response, bool closeAfter) {
    if (!m_connections.count(socket))
        return;
    switch (response.mode) {
    case Response::NeverAnswer:
        // The connection stays busy: nothing more is read from it until the peer goes away.
        return;
    case Response::CloseImmediately:
        socket->disconnectFromHost();
        return;
    case Response::CloseMidway: {
        const QByteArray whole = response.serialized();
        const qsizetype headerEnd = whole.indexOf("\r\n\r\n") + 4;
        const qsizetype statusEnd = whole.indexOf("\r\n") + 2;
        // With a body: all headers and half of the body. Without: the status line and half of
        // the header block, so the answer is cut either way.
        const qsizetype cut = response.body.isEmpty() ? statusEnd + (headerEnd - statusEnd) / 2
                                                      : headerEnd + response.body.size() / 2;
        // With a head of 80 bytes and a body of 10 the cut falls at 85, so half of the body
        // arrives. disconnectFromHost still sends what was written before it closes.
        socket->write(whole.left(cut));
        socket->disconnectFromHost();
        return;
    }
    case Response::Trickle: {
        socket->write(closeDelimitedHead(response));
        auto* timer = new QTimer(socket);
        // The position is shared because a lambda that is not mutable cannot change its own
        // captures. The timer is a child of the socket and stops with it.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
            // The close marks the end of the body and comes one tick after the last byte: three
            // bytes at 10 ms each go out at about 10, 20 and 30 ms, and the close follows at 40.
            if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.trickleMs);
        return;
    }
    case Response::Endless: {
        socket->write(closeDelimitedHead(response));
        const QByteArray chunk =
            response.body.isEmpty() ? QByteArray(64 * 1024, 'x') : response.body;
        // More goes out each time the peer has taken what was written, until it hangs up. Over
        // TLS, what waits is the encrypted bytes: a QSslSocket reports its plain bytes as
        // written once it has encrypted them.
        auto* tls = qobject_cast<QSslSocket*>(socket);
        auto more = [this, socket, tls, chunk] {
            const qint64 waiting =
                socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
            // Writing only while less than one chunk waits keeps the buffered data to roughly two
            // chunks, however slowly the peer reads.
            if (socket->state() == QAbstractSocket::ConnectedState && waiting < chunk.size()) {
                socket->write(chunk);
                // Counts the bytes handed to the socket, which can be more than the peer has
                // received.
                m_endlessBytes += chunk.size();
            }
        };
        connect(socket, &QIODevice::bytesWritten, socket, more);
        if (tls)
            connect(tls, &QSslSocket::encryptedBytesWritten, socket, more);
        more();
        return;
    }
    case Response::Raw:
    case Response::RawDropped:
        // No status line or header is added, so the scripted body must hold everything that the
        // client is to see.
        socket->write(response.body);
        if (response.mode == Response::Raw) {
            socket->disconnectFromHost();
            return;
        }
        // flush() passes on what the system will take now, because abort() discards whatever is
        // still buffered. Raw, by contrast, waits for its bytes to go out and then closes in
        // order.
        socket->flush();
        socket->abort();
        return;
    case Response::EndlessHead: {
        // The blank line that ends a header block is never sent, so a client waiting for complete
        // headers reads on until it gives up. The script's own status, headers and body are not
        // used.
        socket->write("HTTP/1.1 200 OK\r\n");
        // Each line has 1013 bytes: 11 of name and separator, 1000 of filler and 2 of line break.
        // One batch of 16 is 16208 bytes, and also the limit for what may wait unsent.
        const QByteArray lines =
            QByteArray("X-Relleno: ").append(QByteArray(1000, 'h')).append("\r\n").repeated(16);
        auto* tls = qobject_cast<QSslSocket*>(socket);
        auto more = [this, socket, tls, lines] {
            const qint64 waiting =
                socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
            if (socket->state() == QAbstractSocket::ConnectedState && waiting < lines.size()) {
                socket->write(lines);
                m_endlessBytes += lines.size();
            }
        };
        connect(socket, &QIODevice::bytesWritten, socket, more);
        if (tls)
            connect(tls, &QSslSocket::encryptedBytesWritten, socket, more);
        more();
        return;
    }
    case Response::Answer:
        socket->write(response.serialized());
        finishResponse(socket, closeAfter);
        return;
    }
}

void TestHttpServer::finishResponse(QTcpSocket* socket, bool closeAfter) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // `busy` stays set here, so requests already buffered behind this one are not answered while
    // the connection closes.
    if (closeAfter) {
        socket->disconnectFromHost();
        return;
    }
    it->second->busy = false;
    // Bytes that arrived during the answer bring no new readyRead, so without this call a request
    // already buffered would wait until the client sent something more.
    processBuffer(socket);
}

// Static helpers

quint16 TestHttpServer::refusedPort() {
    // Binding and releasing a port finds one where nothing listens. That holds only until some
    // process binds it again; 0 means that no port could be had.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

namespace {
// The arguments that sign the server's request with `openssl ca` for the given dates, which
// `openssl x509` cannot set; the little database that `ca` keeps goes into `dir`.
QStringList datedSigning(const QDir& dir, TestHttpServer::Validity validity) {
    const QString config = dir.filePath(QStringLiteral("ca.cnf"));
    QFile file(config);
    QFile index(dir.filePath(QStringLiteral("index.txt")));
    // Opening the index for writing also creates the empty database that `openssl ca` expects to
    // exist. On failure the empty list leaves the caller's step without a subcommand, so openssl
    // fails and the error is reported there.
    if (!file.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly))
        return {};
    // The text reaches the disk at the latest when the QFile is destroyed on return, before the
    // caller starts the command that reads it.
    file.write(
        "[ca]\ndefault_ca = test\n[test]\ndatabase = " + QFile::encodeName(index.fileName()) +
        "\nnew_certs_dir = " + QFile::encodeName(dir.path()) +
        "\nrand_serial = yes\ndefault_md = sha256\n" +
        "policy = any\n[any]\ncommonName = supplied\n");
    const bool expired = validity == TestHttpServer::Validity::Expired;
    return {QStringLiteral("ca"),
            QStringLiteral("-batch"),
            QStringLiteral("-notext"),
            QStringLiteral("-config"),
            config,
            QStringLiteral("-startdate"),
            expired ? QStringLiteral("20200101000000Z") : QStringLiteral("20990101000000Z"),
            QStringLiteral("-enddate"),
            expired ? QStringLiteral("20210101000000Z") : QStringLiteral("21000101000000Z")};
}
} // namespace

TestTlsMaterial TestHttpServer::makeTlsMaterial(const QByteArray& altNames,
                                                const QString& authority, Validity validity) {
    // Three openssl runs make a self-signed authority, the server's key with its signing request,
    // and the signed certificate. The call blocks until they end. Any failure sets `error` and
    // returns, so check that before using the rest.
    TestTlsMaterial material;
    // Copies of the material share this folder. The files behind its paths are removed when the
    // last copy goes.
    material.dir = std::make_shared<QTemporaryDir>();
    if (!material.dir->isValid()) {
        material.error = QStringLiteral("cannot create a temporary folder");
        return material;
    }
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        material.error = QStringLiteral("the openssl command is not installed");
        return material;
    }
    const QDir dir(material.dir->path());
    const QString caKey = dir.filePath(QStringLiteral("ca.key"));
    const QString csr = dir.filePath(QStringLiteral("server.csr"));
    const QString extensions = dir.filePath(QStringLiteral("server.ext"));
    material.caFile = dir.filePath(QStringLiteral("ca.pem"));
    material.certFile = dir.filePath(QStringLiteral("server.pem"));
    material.keyFile = dir.filePath(QStringLiteral("server.key"));

    QFile extFile(extensions);
    if (!extFile.open(QIODevice::WriteOnly) ||
        extFile.write("basicConstraints = critical, CA:FALSE\n"
                      "keyUsage = critical, digitalSignature, keyEncipherment\n"
                      "extendedKeyUsage = serverAuth\n" +
                      (altNames.isEmpty() ? QByteArray() : "subjectAltName = " + altNames + "\n")) <
            0) {
        material.error = QStringLiteral("cannot write %1").arg(extensions);
        return material;
    }
    extFile.close();

    // `-nodes` leaves the private keys unencrypted, as the loading below gives no passphrase. The
    // key type must agree with the QSsl::Ec used there.
    const QStringList ecKey = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Shifting the random 64-bit number right once keeps it below 2^63, so the serial is not
    // negative and fits in eight bytes.
    const QString serial =
        QStringLiteral("0x%1").arg(QRandomGenerator::global()->generate64() >> 1, 0, 16);
    // The order matters, since the last step reads files written by the first two. The authority
    // is current in every case, so with another `validity` only the server certificate's dates are
    // wrong.
    const QList<QStringList> steps = {
        QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new")} +
            ecKey +
            QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), material.caFile,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=") + authority, QStringLiteral("-addext"),
                        QStringLiteral("basicConstraints=critical,CA:TRUE"),
                        QStringLiteral("-addext"),
                        QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
        QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ecKey +
            QStringList{QStringLiteral("-keyout"), material.keyFile, QStringLiteral("-out"), csr,
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
        validity == Validity::Current
            ? QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                          csr, QStringLiteral("-CA"), material.caFile, QStringLiteral("-CAkey"),
                          caKey, QStringLiteral("-set_serial"), serial, QStringLiteral("-days"),
                          QStringLiteral("2"), QStringLiteral("-extfile"), extensions,
                          QStringLiteral("-out"), material.certFile}
            : datedSigning(dir, validity) +
                  QStringList{QStringLiteral("-in"), csr, QStringLiteral("-cert"), material.caFile,
                              QStringLiteral("-keyfile"), caKey, QStringLiteral("-extfile"),
                              extensions, QStringLiteral("-out"), material.certFile},
    };
    // The arguments go to the program without a shell, so paths need no quoting. Besides openssl's
    // own codes, -2 means that it could not be started and -1 that it crashed.
    for (const QStringList& arguments : steps) {
        const int code = QProcess::execute(openssl, arguments);
        if (code != 0) {
            material.error = QStringLiteral("openssl %1 failed with code %2")
                                 .arg(arguments.join(QLatin1Char(' ')))
                                 .arg(code);
            return material;
        }
    }

    const auto readAll = [](const QString& path) {
        // An unreadable file gives empty bytes and so a null certificate or key, which the check
        // below turns into an error.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    material.caCertificate = QSslCertificate(readAll(material.caFile), QSsl::Pem);
    material.certificate = QSslCertificate(readAll(material.certFile), QSsl::Pem);
    material.key = QSslKey(readAll(material.keyFile), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (material.caCertificate.isNull() || material.certificate.isNull() || material.key.isNull())
        material.error = QStringLiteral("the generated certificate or key cannot be read");
    return material;
}

QList<MultipartPart> TestHttpServer::parseMultipart(const RecordedRequest& request, bool* ok) {
    QList<MultipartPart> parts;
    // Becomes true only at the closing delimiter. Every other return hands back the parts
    // completed so far with false, so a caller that passes null cannot tell a cut body from a
    // whole one.
    if (ok)
        *ok = false;
    const QByteArray contentType = request.header("Content-Type");
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return parts;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;

    const QByteArray& body = request.body;
    const QByteArray delimiter = "--" + boundary;
    // The line break before a delimiter belongs to the delimiter. Searching for both together
    // keeps it out of the part's data, and a line break at the end of a file stays in.
    const QByteArray innerDelimiter = "\r\n" + delimiter;

    // The first delimiter opens the body or follows a preamble.
    qsizetype pos = 0;
    if (body.startsWith(delimiter)) {
        pos = delimiter.size();
    } else {
        pos = body.indexOf(innerDelimiter);
        if (pos < 0)
            return parts;
        pos += innerDelimiter.size();
    }

    for (;;) {
        // After a delimiter: "--" closes the body, otherwise a line break opens the next part.
        if (body.mid(pos, 2) == "--") {
            if (ok)
                *ok = true;
            return parts;
        }
        // Blanks may pad the delimiter line. Any other text before the line break ends the parsing
        // with `ok` still false.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t'))
            ++pos;
        if (body.mid(pos, 2) != "\r\n")
            return parts;
        pos += 2;

        MultipartPart part;
        qsizetype dataStart = pos;
        if (body.mid(pos, 2) == "\r\n") {
            dataStart = pos + 2; // a part without headers
        } else {
            const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
            if (headersEnd < 0 || !parseHeaderLines(body.mid(pos, headersEnd - pos), &part.headers))
                return parts;
            dataStart = headersEnd + 4;
        }
        const qsizetype next = body.indexOf(innerDelimiter, dataStart);
        // A part with no delimiter after it was cut off, so it is dropped instead of being
        // returned short.
        if (next < 0)
            return parts;
        part.data = body.mid(dataStart, next - dataStart);
        // A missing header or parameter leaves its field empty, and the part is still returned.
        const QByteArray disposition = headerValue(part.headers, "Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.filename = headerParameter(disposition, "filename");
        part.contentType = headerValue(part.headers, "Content-Type");
        parts.append(part);
        pos = next + innerDelimiter.size();
    }
}
