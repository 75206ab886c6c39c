// Checks the loopback server that the other tests use in place of the web service, through a real
// QNetworkAccessManager and, where exact bytes matter, a raw socket.
#include "test_http_server.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Upper bound in milliseconds for a single wait. The waits end as soon as their condition holds,
// so a large value costs time only when something fails, and it has to stay well above the 1500 ms
// delay scripted below.
constexpr int kWaitMs = 15000;

// The type is set here because a POST of raw bytes has no type of its own for the client to send.
QNetworkRequest formRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded"));
    return request;
}

// A device that cannot tell its size up front.
class SequentialSource : public QIODevice {
public:
    // The device opens itself at construction because QNetworkAccessManager::post() needs one that
    // is already readable. It opens buffered, so QIODevice may hold bytes that readData() has
    // already given out; bytesAvailable() and atEnd() both allow for that.
    SequentialSource(const QByteArray& data, QObject* parent) : QIODevice(parent), m_data(data) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // Adds the bytes not yet handed out to those waiting in QIODevice's own buffer. With 40000
        // bytes of data, 16384 of them read into the buffer and 4096 of those consumed, this is
        // 23616 + 12288 = 35904.
        return m_data.size() - m_offset + QIODevice::bytesAvailable();
    }
    // Reaching the end of m_data is not enough: the last bytes may still sit in the base class's
    // buffer, and reporting the end then would cut them off.
    bool atEnd() const override { return m_offset >= m_data.size() && QIODevice::atEnd(); }

protected:
    // Copies at most what is left and moves the offset on. Once the data is used up it returns 0,
    // which for a sequential device means "nothing now" and not "ended", so the end has to be told
    // by the signal below.
    qint64 readData(char* out, qint64 max) override {
        const qint64 count = qMin(max, qint64(m_data.size() - m_offset));
        memcpy(out, m_data.constData() + m_offset, size_t(count));
        m_offset += count;
        if (m_offset >= m_data.size() && !m_finishAnnounced) {
            // The client reads a device of unknown size until the device says it has ended.
            m_finishAnnounced = true;
            // Queued, so that the signal goes out from the event loop after this read has
            // returned. Emitted directly, it would reach the reader before it had the last bytes.
            // The flag keeps later empty reads, which meet the same condition, from posting it
            // again.
            QMetaObject::invokeMethod(this, &QIODevice::readChannelFinished, Qt::QueuedConnection);
        }
        return count;
    }
    // The source is read-only, so a write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Index of the next byte to hand out. It only grows, from 0 up to m_data.size().
    qsizetype m_offset = 0;
    bool m_finishAnnounced = false;
};

} // namespace

// Each test function, and each data row of one, runs between its own init() and cleanup(), so
// scripted answers, recorded requests and open connections do not carry over from one to the next.
class TestHttpServerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersAsScripted_data();
    void answersAsScripted();
    void serializedAddsContentLengthOnlyWhenMissing_data();
    void serializedAddsContentLengthOnlyWhenMissing();
    void queuedResponsesAnswerInOrderAndLastRepeats();
    void recordsTheExactRequest();
    void answersPipelinedRequestsOnOneConnectionInOrder();
    void decodesChunkedBodies_data();
    void decodesChunkedBodies();
    void recordsAnUploadOfUnknownSizeWhole();
    void delayedAnswerComesAfterAnUndelayedLaterOne();
    void neverAnsweringKeepsTheClientWaiting();
    void brokenConnectionsGiveAClientError_data();
    void brokenConnectionsGiveAClientError();
    void refusedPortAndClosedServerRefuseConnections();
    void servesHttpsWithTheGeneratedCertificate_data();
    void servesHttpsWithTheGeneratedCertificate();
    void parsesMultipartUploadOfTheClient();
    void parsesMultipartBodies_data();
    void parsesMultipartBodies();

private:
    QNetworkReply* finished(QNetworkReply* reply);
    std::unique_ptr<TestHttpServer> m_server;
    // Declared after the server so that it is also destroyed first if cleanup() has not run, the
    // same order cleanup() uses.
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

// Qt Test calls this before each row. A failed check here keeps the test function from running, so
// the tests can take a listening server for granted.
void TestHttpServerTest::init() {
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->isListening());
    m_nam = std::make_unique<QNetworkAccessManager>();
}

void TestHttpServerTest::cleanup() {
    // The manager goes first: it takes its replies, and the devices parented to it, with it while
    // the server they talk to still exists.
    m_nam.reset();
    m_server.reset();
}

// Waits for the reply to finish; the reply is deleted with the access manager.
QNetworkReply* TestHttpServerTest::finished(QNetworkReply* reply) {
    // A reply that has already finished will not emit the signal again, so without this check the
    // spy would sit out the whole timeout.
    if (!reply->isFinished()) {
        QSignalSpy spy(reply, &QNetworkReply::finished);
        // The result of the wait is not passed on. After a timeout the reply comes back
        // unfinished, so callers check isFinished(), the error or the content themselves.
        spy.wait(kWaitMs);
    }
    return reply;
}

// The status and body expected have columns apart from the scripted ones because the last row asks
// for a path that has no script and so gets neither.
void TestHttpServerTest::answersAsScripted_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<HttpHeaderList>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("requestPath");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");

    const QByteArray json = R"({"respuesta":"1"})";
    QTest::newRow("200 with body")
        << 200 << QByteArray("OK") << HttpHeaderList{} << json << "/scripted" << 200 << json;
    QTest::newRow("500 still carries its body")
        << 500 << QByteArray("Internal Server Error") << HttpHeaderList{} << QByteArray("1")
        << "/scripted" << 500 << QByteArray("1");
    // The body is UTF-8 in which the accented letter takes two bytes, so it is 5 bytes long for 4
    // characters. A length counted in characters would lose the last byte.
    QTest::newRow("headers are sent")
        << 200 << QByteArray("OK")
        << HttpHeaderList{{"Content-Type", "text/plain; charset=utf-8"}, {"X-Extra", "yes"}}
        << QByteArray("caf\xc3\xa9") << "/scripted" << 200 << QByteArray("caf\xc3\xa9");
    QTest::newRow("query is ignored when matching")
        << 201 << QByteArray("Created") << HttpHeaderList{} << QByteArray("q")
        << "/scripted?a=1&b=2" << 201 << QByteArray("q");
    // The 200 response is still scripted for /scripted; the request simply goes elsewhere, so its
    // status, body and headers must not show up in the answer.
    QTest::newRow("unscripted path is 404 with empty body")
        << 200 << QByteArray("OK") << HttpHeaderList{} << QByteArray("x") << "/elsewhere" << 404
        << QByteArray();
}

void TestHttpServerTest::answersAsScripted() {
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    QFETCH(HttpHeaderList, headers);
    QFETCH(QByteArray, body);
    QFETCH(QString, requestPath);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);

    // on() gives a reference to the response the server will use, so filling in its fields is what
    // scripts the answer. This has to happen before the request is sent.
    TestHttpServer::Response& response = m_server->on(QStringLiteral("/scripted"));
    response.status = status;
    response.reason = reason;
    response.headers = headers;
    response.body = body;

    QNetworkReply* reply = finished(m_nam->get(QNetworkRequest(m_server->url(requestPath))));
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expectedStatus);
    QCOMPARE(reply->readAll(), expectedBody);
    // Skipped for the unscripted row (200 scripted, 404 received), whose reason and headers belong
    // to a response that was never sent.
    if (expectedStatus == status) {
        QCOMPARE(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
                 reason);
        for (const auto& [name, value] : headers)
            QCOMPARE(reply->rawHeader(name), value);
    }
    QCOMPARE(m_server->requests().size(), 1);
    // The query plays no part in choosing the answer, yet the recorded path keeps it:
    // "/scripted?a=1&b=2" is expected back in full.
    QCOMPARE(m_server->requests().first().path, requestPath.toUtf8());
}

void TestHttpServerTest::serializedAddsContentLengthOnlyWhenMissing_data() {
    QTest::addColumn<HttpHeaderList>("headers");
    QTest::addColumn<QByteArray>("expectedLength");

    QTest::newRow("added from the body") << HttpHeaderList{} << QByteArray("5");
    // The preset lengths 2 and 3 are deliberately not the true length of the 5-byte body, so a
    // value computed again from the body would be noticed.
    QTest::newRow("kept when set") << HttpHeaderList{{"Content-Length", "2"}} << QByteArray("2");
    QTest::newRow("kept when set in other case")
        << HttpHeaderList{{"content-length", "3"}} << QByteArray("3");
}

void TestHttpServerTest::serializedAddsContentLengthOnlyWhenMissing() {
    QFETCH(HttpHeaderList, headers);
    QFETCH(QByteArray, expectedLength);

    TestHttpServer::Response response;
    response.headers = headers;
    response.body = "hello";
    // Serializes without any connection, which allows a wrong Content-Length to be examined
    // without a client having to make sense of it.
    const QByteArray bytes = response.serialized();
    QVERIFY(bytes.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(bytes.endsWith("\r\n\r\nhello"));
    // Lower-casing first lets the count catch a second header in another spelling, such as
    // "Content-Length" added beside a preset "content-length".
    QCOMPARE(bytes.toLower().count("content-length:"), 1);
    QVERIFY(bytes.toLower().contains("content-length: " + expectedLength + "\r\n"));
}

void TestHttpServerTest::queuedResponsesAnswerInOrderAndLastRepeats() {
    for (const QByteArray& body : {QByteArray("first"), QByteArray("second"), QByteArray("last")}) {
        TestHttpServer::Response response;
        response.body = body;
        m_server->enqueue(QStringLiteral("/queue"), response);
    }
    QList<QByteArray> bodies;
    // One request more than there are queued responses, so the fourth shows that the last one is
    // repeated and not used up. Each request finishes before the next starts, which fixes the
    // order.
    for (int i = 0; i < 4; ++i) {
        QNetworkReply* reply =
            finished(m_nam->get(QNetworkRequest(m_server->url(QStringLiteral("/queue")))));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        bodies << reply->readAll();
    }
    QCOMPARE(bodies, (QList<QByteArray>{"first", "second", "last", "last"}));
    QCOMPARE(m_server->requestsTo(QStringLiteral("/queue")).size(), 4);
}

void TestHttpServerTest::recordsTheExactRequest() {
    // The spy is set up before the request is posted, so the signal cannot be missed.
    QSignalSpy received(m_server.get(), &TestHttpServer::requestReceived);
    QNetworkRequest request(m_server->url(QStringLiteral("/form?x=1&y=a%20b")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("X-Mixed-Case", "Value");
    // Holds %40, a plus sign, %26, %3D and an empty last value. All must be recorded as sent;
    // decoding %26 or %3D would turn part of a value into separators.
    const QByteArray form = "usuario=ana%40x.mx&clave=a+b%26c%3Dd&empresa=";
    QNetworkReply* reply = finished(m_nam->post(request, form));
    QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError); // unscripted: 404

    QCOMPARE(received.size(), 1);
    // The signal carries the request as its only checked argument; it is compared with the stored
    // one below through the raw bytes.
    const auto signalled = received.first().first().value<RecordedRequest>();
    const QList<RecordedRequest> recorded = m_server->requestsTo(QStringLiteral("/form"));
    QCOMPARE(recorded.size(), 1);
    const RecordedRequest& r = recorded.first();
    QCOMPARE(signalled.raw, r.raw);
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/form?x=1&y=a%20b"));
    QCOMPARE(r.pathWithoutQuery(), QByteArray("/form"));
    QCOMPARE(r.query(), QByteArray("x=1&y=a%20b"));
    QCOMPARE(r.httpVersion, QByteArray("HTTP/1.1"));
    QCOMPARE(r.body, form);
    QCOMPARE(r.header("content-type"),
             QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    // Looked up in upper case, as "content-type" above is in lower case, to show that the lookup
    // ignores case. The form is 45 bytes long.
    QCOMPARE(r.header("CONTENT-LENGTH"), QByteArray::number(form.size()));
    QVERIFY(!r.hasHeader("Cookie"));
    QVERIFY(r.header("Absent").isEmpty());

    // header() ignores case and so cannot show whether the spelling was kept. The loop looks
    // through the stored list itself for the exact name.
    bool mixedCaseKept = false;
    for (const auto& [name, value] : r.headers)
        mixedCaseKept = mixedCaseKept || (name == "X-Mixed-Case" && value == "Value");
    QVERIFY(mixedCaseKept);

    // The raw bytes are exactly the request line, the header lines in order, and the body.
    QByteArray rebuilt = r.method + ' ' + r.path + ' ' + r.httpVersion + "\r\n";
    // Relies on the header list keeping the order, spelling and values of the wire, with one space
    // after each colon. A header dropped, reordered or rewritten on recording makes the comparison
    // fail.
    for (const auto& [name, value] : r.headers)
        rebuilt += name + ": " + value + "\r\n";
    rebuilt += "\r\n" + r.body;
    QCOMPARE(r.raw, rebuilt);
}

void TestHttpServerTest::answersPipelinedRequestsOnOneConnectionInOrder() {
    m_server->on(QStringLiteral("/one")).body = "uno";
    TestHttpServer::Response& two = m_server->on(QStringLiteral("/two"));
    two.body = "dos";
    two.delayMs = 50; // the third request must still wait behind this one

    // A raw socket is used because the test decides exactly which bytes go out together on one
    // connection.
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    const QByteArray first = "GET /one HTTP/1.1\r\nHost: x\r\n\r\n";
    // The 4 bytes announced are "ab" and a line break. A parser that stopped at the line break, or
    // took it for part of the next request, would get both this body and the third request wrong.
    const QByteArray second = "POST /two HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nab\r\n";
    const QByteArray third = "GET /one?again HTTP/1.1\r\nHost: x\r\n\r\n";
    // All three go out in one write before any answer is read. The socket holds the bytes until it
    // is connected.
    socket.write(first + second + third);

    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(received.count("HTTP/1.1 200 OK"), 3, kWaitMs);
    // The third status line can arrive before its body, so the end of the body is waited for
    // separately.
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith("uno"), kWaitMs);
    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests[0].raw, first);
    QCOMPARE(requests[1].raw, second);
    QCOMPARE(requests[1].body, QByteArray("ab\r\n"));
    QCOMPARE(requests[2].raw, third);
    // The body "uno" is sent twice, for the first and third requests. This finds the first;
    // searching again from the position of "dos" must find the other. Had the third answer
    // overtaken the delayed second, that later search would find nothing.
    const qsizetype firstBody = received.indexOf("\r\n\r\nuno");
    const qsizetype secondBody = received.indexOf("\r\n\r\ndos");
    QVERIFY(firstBody >= 0 && secondBody > firstBody);
    QVERIFY(received.indexOf("\r\n\r\nuno", secondBody) > secondBody);
    QCOMPARE(m_server->connectionCount(), 1);
}

void TestHttpServerTest::decodesChunkedBodies_data() {
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QByteArray>("expectedBody");

    const QByteArray head = "POST /up HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The second chunk's 4 bytes are a line break followed by "de", so the data must be taken by
    // count and not by line.
    QTest::newRow("two chunks") << QList<QByteArray>{head + "3\r\nabc\r\n4\r\n\r\nde\r\n0\r\n\r\n"}
                                << QByteArray("abc\r\nde");
    // "A" is hexadecimal for 10, the number of digits that follow. The extension after the
    // semicolon and the trailer after the zero chunk must stay out of the body.
    QTest::newRow("extension, upper-case hex and trailer")
        << QList<QByteArray>{head + "A;name=v\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n"}
        << QByteArray("0123456789");
    // The size "10", which is 16 in hexadecimal, is split between two writes, so a server that
    // acted on the "1" alone would expect one byte. The data is split after 8 of its 16 bytes, and
    // the end of the request inside a line break.
    QTest::newRow("split inside size line and data")
        << QList<QByteArray>{head + "1", "0\r\n01234567", "89abcdef\r\n0\r", "\n\r\n"}
        << QByteArray("0123456789abcdef");
    QTest::newRow("empty body") << QList<QByteArray>{head + "0\r\n\r\n"} << QByteArray();
}

void TestHttpServerTest::decodesChunkedBodies() {
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QByteArray, expectedBody);

    m_server->on(QStringLiteral("/up")).body = "1";
    QTcpSocket socket;
    QByteArray received;
    connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    // The first write may come before the connection is up; the socket keeps it, and the wait
    // below runs the event loop until it has left.
    for (const QByteArray& part : writes) {
        socket.write(part);
        // Let each piece travel on its own, so the server sees the request arrive in parts.
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesToWrite() == 0, kWaitMs);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, kWaitMs);
    const RecordedRequest request = m_server->requests().first();
    QCOMPARE(request.body, expectedBody);
    // The raw record keeps the chunk sizes, extension and trailer as they were sent, while the
    // body above holds only the decoded data.
    QCOMPARE(request.raw, writes.join());
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith("\r\n\r\n1"), kWaitMs);
}

void TestHttpServerTest::recordsAnUploadOfUnknownSizeWhole() {
    m_server->on(QStringLiteral("/upload")).body = "1";
    QByteArray payload;
    for (int i = 0; i < 40000; ++i)
        payload += char('a' + i % 26);
    // Posting does not hand the device over to the reply, so it is given the manager as parent and
    // lives until cleanup().
    auto* device = new SequentialSource(payload, m_nam.get());

    QNetworkRequest request(m_server->url(QStringLiteral("/upload")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    QNetworkReply* reply = finished(m_nam->post(request, device));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("1"));

    const QList<RecordedRequest> recorded = m_server->requestsTo(QStringLiteral("/upload"));
    QCOMPARE(recorded.size(), 1);
    // Qt 6.4 buffers such a device and sends a Content-Length; later versions may send chunks.
    // Either way the recorded body is the payload.
    QVERIFY(recorded.first().hasHeader("Content-Length") ||
            recorded.first().header("Transfer-Encoding").contains("chunked"));
    QCOMPARE(recorded.first().body, payload);
}

void TestHttpServerTest::delayedAnswerComesAfterAnUndelayedLaterOne() {
    TestHttpServer::Response& slow = m_server->on(QStringLiteral("/slow"));
    slow.body = "slow";
    // Long enough for the fast request to be sent and answered meanwhile, and far below the limit
    // of finished().
    slow.delayMs = 1500;
    m_server->on(QStringLiteral("/fast")).body = "fast";

    QNetworkReply* slowReply = m_nam->get(QNetworkRequest(m_server->url(QStringLiteral("/slow"))));
    // Setting up the spy after get() loses nothing: the request only reaches the server once the
    // event loop runs, which is in the wait below.
    QSignalSpy slowArrived(m_server.get(), &TestHttpServer::requestReceived);
    // Makes sure the slow request has arrived before the fast one is sent, so the order of arrival
    // is certain and only the delay can reverse the answers.
    QVERIFY(slowArrived.wait(kWaitMs));
    QNetworkReply* fastReply =
        finished(m_nam->get(QNetworkRequest(m_server->url(QStringLiteral("/fast")))));
    QCOMPARE(fastReply->readAll(), QByteArray("fast"));
    // Checked before waiting for the slow reply; this is the proof that its delay did not hold up
    // the other request.
    QVERIFY(!slowReply->isFinished());

    finished(slowReply);
    QCOMPARE(slowReply->error(), QNetworkReply::NoError);
    QCOMPARE(slowReply->readAll(), QByteArray("slow"));
}

void TestHttpServerTest::neverAnsweringKeepsTheClientWaiting() {
    m_server->on(QStringLiteral("/silent")).mode = TestHttpServer::Response::NeverAnswer;
    QNetworkReply* reply = m_nam->get(QNetworkRequest(m_server->url(QStringLiteral("/silent"))));
    QSignalSpy arrived(m_server.get(), &TestHttpServer::requestReceived);
    QVERIFY(arrived.wait(kWaitMs));
    // Give the server a moment in which it could answer, then give up on the client side.
    QTimer::singleShot(300, reply, &QNetworkReply::abort);
    finished(reply);
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // An invalid variant means that no status line was received, so the error comes from the abort
    // alone and not from an answer.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), QVariant());
    QCOMPARE(m_server->requestsTo(QStringLiteral("/silent")).size(), 1);
}

// The mode is passed as an int, which QFETCH can handle without registering the enum, and is cast
// back in the test.
void TestHttpServerTest::brokenConnectionsGiveAClientError_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("midway through the body")
        << int(TestHttpServer::Response::CloseMidway) << QByteArray(4000, 'x');
    // With an empty body the response is nothing but its head, so a cut partway through has to
    // fall there.
    QTest::newRow("midway through the headers")
        << int(TestHttpServer::Response::CloseMidway) << QByteArray();
    QTest::newRow("immediately") << int(TestHttpServer::Response::CloseImmediately)
                                 << QByteArray("never sent");
}

void TestHttpServerTest::brokenConnectionsGiveAClientError() {
    QFETCH(int, mode);
    QFETCH(QByteArray, body);

    TestHttpServer::Response& response = m_server->on(QStringLiteral("/broken"));
    response.mode = TestHttpServer::Response::Mode(mode);
    response.body = body;
    // The padding makes the head over 200 bytes long, which leaves room to break off inside it.
    response.headers = {{"Content-Type", "text/plain"}, {"X-Padding", QByteArray(200, 'p')}};

    QNetworkReply* reply =
        finished(m_nam->post(formRequest(m_server->url(QStringLiteral("/broken"))), "a=1"));
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
    // Some of the body may have arrived, but not the whole of it. In the row with an empty body
    // there is nothing to be missing, hence the second condition.
    QVERIFY(reply->readAll() != body || body.isEmpty());
    // Asks for at least one recorded request, without fixing how often the client tried. It shows
    // that even the immediate close comes after the request was read.
    QVERIFY(!m_server->requestsTo(QStringLiteral("/broken")).isEmpty());
}

void TestHttpServerTest::refusedPortAndClosedServerRefuseConnections() {
    const quint16 refused = TestHttpServer::refusedPort();
    QVERIFY(refused != 0);
    QNetworkReply* reply = finished(
        m_nam->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(refused)))));
    QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);

    // The URL is built while the server is still listening, since it needs the port that is about
    // to be closed.
    const QUrl url = m_server->url(QStringLiteral("/x"));
    m_server->close();
    QVERIFY(!m_server->isListening());
    // The manager has not talked to this server before, so it has no open connection to reuse and
    // must try a new one.
    reply = finished(m_nam->get(QNetworkRequest(url)));
    QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
}

// The two accepted rows need a certificate valid for both the address and the name, since the
// client compares it with the host in the URL.
void TestHttpServerTest::servesHttpsWithTheGeneratedCertificate_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("trustAuthority");
    QTest::addColumn<int>("expectedError");

    QTest::newRow("trusted, by address") << "127.0.0.1" << true << int(QNetworkReply::NoError);
    QTest::newRow("trusted, by name") << "localhost" << true << int(QNetworkReply::NoError);
    QTest::newRow("authority not trusted")
        << "127.0.0.1" << false << int(QNetworkReply::SslHandshakeFailedError);
}

void TestHttpServerTest::servesHttpsWithTheGeneratedCertificate() {
    QFETCH(QString, host);
    QFETCH(bool, trustAuthority);
    QFETCH(int, expectedError);

    const TestTlsMaterial tls = TestHttpServer::makeTlsMaterial();
    QVERIFY2(tls.isValid(), qPrintable(tls.error));
    QVERIFY(QFile::exists(tls.caFile));
    QCOMPARE(QSslCertificate::fromPath(tls.caFile).value(0), tls.caCertificate);
    // init() has already started the server without TLS, so this switches it over. The URLs below
    // are asked for only afterwards, because their scheme, and possibly their port, depend on it.
    QVERIFY(m_server->listenTls(tls.certificate, tls.key));
    QVERIFY(m_server->isTls());
    QCOMPARE(m_server->url(QStringLiteral("/p")).scheme(), QStringLiteral("https"));
    m_server->on(QStringLiteral("/php/mostrar_promos.php")).body = "promos";

    QUrl url = m_server->url(QStringLiteral("/php/mostrar_promos.php"));
    // Replaces only the host; the scheme, port and path of the server's own URL stay.
    url.setHost(host);
    QNetworkRequest request(url);
    if (trustAuthority) {
        // Works on a copy of the default configuration and attaches it to this one request, so the
        // added authority does not affect the row that expects it to be rejected.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(tls.caFile);
        request.setSslConfiguration(config);
    }
    QNetworkReply* reply = finished(m_nam->get(request));
    QVERIFY(reply->isFinished());
    QCOMPARE(int(reply->error()), expectedError);
    if (expectedError == QNetworkReply::NoError) {
        QCOMPARE(reply->readAll(), QByteArray("promos"));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
    } else {
        // The client sends its HTTP request only after the handshake, so a rejected certificate
        // must leave nothing recorded.
        QVERIFY(m_server->requests().isEmpty());
    }
}

void TestHttpServerTest::parsesMultipartUploadOfTheClient() {
    m_server->on(QStringLiteral("/quelvandesktop/php/subir_media.php")).body = "1";
    // Photo bytes that look like line breaks and boundaries must come back untouched.
    QByteArray photo("\x89PNG\r\n\x1a\n\r\n--\r\n--x\r\n\0\xff", 19);
    photo += QByteArray(3000, '\x7f');

    // Parented to the manager because it must outlive the reply that reads from it; cleanup() then
    // deletes both.
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType, m_nam.get());
    // Includes an empty value and one with non-ASCII letters and an ampersand, which multipart
    // carries as plain bytes, without escaping.
    const QList<QPair<QByteArray, QByteArray>> fields = {
        {"value1", "42"}, {"value2", "Sucursal Centro"}, {"value3", ""}, {"value4", "ñ & é"}};
    for (const auto& [name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + name + "\""));
        part.setBody(value);
        multipart->append(part);
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("image/png"));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=\"captura.png\""));
    // The part only refers to its device and does not own it, so the device is parented to the
    // multipart to last as long as it does. It must be open before the upload starts.
    auto* device = new QBuffer(multipart);
    device->setData(photo);
    device->open(QIODevice::ReadOnly);
    file.setBodyDevice(device);
    multipart->append(file);

    QNetworkReply* reply = finished(m_nam->post(
        QNetworkRequest(m_server->url(QStringLiteral("/quelvandesktop/php/subir_media.php"))),
        multipart));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(m_server->requests().size(), 1);

    bool ok = false;
    const QList<MultipartPart> parts = TestHttpServer::parseMultipart(m_server->requests()[0], &ok);
    QVERIFY(ok);
    // Checked before indexing, so the loop below cannot run past the end of a shorter list. Four
    // fields and the file make five parts, in the order they were appended.
    QCOMPARE(parts.size(), fields.size() + 1);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QCOMPARE(parts[i].name, fields[i].first);
        QCOMPARE(parts[i].data, fields[i].second);
        QVERIFY(parts[i].filename.isEmpty());
    }
    QCOMPARE(parts.last().name, QByteArray("file"));
    QCOMPARE(parts.last().filename, QByteArray("captura.png"));
    QCOMPARE(parts.last().contentType, QByteArray("image/png"));
    QCOMPARE(parts.last().data, photo);
}

void TestHttpServerTest::parsesMultipartBodies_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("expectedOk");
    QTest::addColumn<QList<QByteArray>>("expectedNames");
    QTest::addColumn<QList<QByteArray>>("expectedData");

    // The boundary contains a space and so must be quoted. Text before the first and after the
    // closing delimiter is dropped. The second part has a lower-case header, an unquoted name and
    // empty data: the line break before a delimiter belongs to the delimiter.
    QTest::newRow("quoted boundary, preamble and epilogue")
        << QByteArray("multipart/form-data; boundary=\"b c\"")
        << QByteArray("preamble\r\n--b c\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n"
                      "1\r\n--b c\r\ncontent-disposition: form-data; name=b\r\n\r\n\r\n"
                      "--b c--\r\nepilogue")
        << true << QList<QByteArray>{"a", "b"} << QList<QByteArray>{"1", ""};
    // The data "--z" is the beginning of the delimiter "--zz" but not all of it, so it must be
    // kept. The closing delimiter also ends the body without a line break.
    QTest::newRow("parameter after boundary")
        << QByteArray("multipart/form-data; boundary=zz; charset=utf-8")
        << QByteArray("--zz\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n--z\r\n--zz--")
        << true << QList<QByteArray>{"n"} << QList<QByteArray>{"--z"};
    // Part "n" is complete because a delimiter follows it, and it is still returned. Part "m" runs
    // to the end of the body with none, so it is left out and the result is not ok.
    QTest::newRow("missing closing delimiter")
        << QByteArray("multipart/form-data; boundary=zz")
        << QByteArray("--zz\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nv\r\n--zz\r\n"
                      "Content-Disposition: form-data; name=\"m\"\r\n\r\nw")
        << false << QList<QByteArray>{"n"} << QList<QByteArray>{"v"};
    QTest::newRow("not multipart")
        << QByteArray("application/x-www-form-urlencoded") << QByteArray("a=1") << false
        << QList<QByteArray>{} << QList<QByteArray>{};
}

void TestHttpServerTest::parsesMultipartBodies() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, expectedOk);
    QFETCH(QList<QByteArray>, expectedNames);
    QFETCH(QList<QByteArray>, expectedData);

    // Built by hand with just the two fields set here, so these bodies reach the parser exactly as
    // written, with no client or server in between.
    RecordedRequest request;
    request.headers = {{"Content-Type", contentType}};
    request.body = body;
    // Starts as the opposite of what is expected, so a parser that never set it would fail in
    // every row.
    bool ok = !expectedOk;
    const QList<MultipartPart> parts = TestHttpServer::parseMultipart(request, &ok);
    QCOMPARE(ok, expectedOk);
    QList<QByteArray> names;
    QList<QByteArray> data;
    for (const MultipartPart& part : parts) {
        names << part.name;
        data << part.data;
    }
    // Comparing whole lists checks the number and order of the parts along with their content.
    QCOMPARE(names, expectedNames);
    QCOMPARE(data, expectedData);
}

// Runs the tests under a QCoreApplication: networking needs an event loop but no display.
QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "tst_test_http_server.moc"
