// The service client against a faulty or hostile service: the service's requests follow no
// redirect and take a 3xx as their answer (pictures follow them: tst_picture_redirects), every
// status delivers its body, hanging and trickling requests end and free their connections,
// answers have size limits that hold while the interface thread is busy, compressed or cut-off
// answers are failures, a POST reaches the service at most once, the extra authority vouches
// for the service host only, and every request is spoken in HTTP/1.1 even to a server that
// offers HTTP/2.

#include "client_fixture.h"
#include "core/console.h"
#include "core/notice_answer.h"
#include "core/profile_answer.h"
#include "core/registro.h"
#include "core/service_client.h"
#include "core/upload.h"
#include "core/wire_format.h"
#include "network/curl_http_transport.h"
#include "service_server.h"

#include <atomic>
#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace std::chrono_literals;

namespace {
const QString kPath = QStringLiteral("/trabenu/php/ingresar.php");

// The requests of the app, by how they are sent.
enum class Kind {
    SignIn,
    RecordForm,
    RecordMultipart,
    Notice,
    History,
    Profile,
    Promotions,
    Image
};
const std::pair<Kind, const char*> kKinds[] = {
    {Kind::SignIn, "sign-in"},
    {Kind::RecordForm, "record, form"},
    {Kind::RecordMultipart, "record, multipart"},
    {Kind::Notice, "notice"},
    {Kind::History, "history"},
    {Kind::Profile, "profile"},
    {Kind::Promotions, "promotions"},
    {Kind::Image, "image"},
};

// An answer that the parser of `kind` accepts.
QByteArray validAnswer(Kind kind) {
    switch (kind) {
    case Kind::SignIn:
        return "Usuario o contraseña incorrectos";
    case Kind::RecordForm:
    case Kind::RecordMultipart:
    case Kind::Promotions:
        return "1";
    case Kind::Notice:
        return R"({"respuesta":"1","coltit":"#ffffff","fondotit":"#033f75","titulo":"Aviso",)"
               R"("mensaje":"<p>Hola</p>"})";
    case Kind::History:
        return R"([{"nombre":"Ana","colre":"#C62828","coldif":"#2E7D32","hora":"09:00"}])";
    case Kind::Profile: {
        QJsonObject profile;
        for (const ProfileField& field : kProfileFields)
            profile.insert(QLatin1String(field.key),
                           QLatin1String(field.key) + QStringLiteral(" de Ana"));
        return QJsonDocument(profile).toJson(QJsonDocument::Compact);
    }
    case Kind::Image:
        return "GIF89a";
    }
    return QByteArray();
}
} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(HttpResult::Cause)

class TestHostileService : public QObject, private ClientFixture {
    Q_OBJECT

private slots:
    void init() { startClient(); }

    void cleanup() { stopClient(); }

    void limitsHaveTheirDefaults() {
        const ServiceClient fresh(ServiceConfig{}, std::make_unique<CurlHttpTransport>());
        QCOMPARE(fresh.inactivityLimit(), std::chrono::milliseconds(120s));
        QCOMPARE(fresh.deadline(), std::chrono::milliseconds(5min));
        QCOMPARE(fresh.maxAnswerBytes(AnswerKind::Text), qint64(1) << 20);
        QCOMPARE(fresh.maxAnswerBytes(AnswerKind::Image), qint64(8) << 20);
    }

    // A 3xx is the service's answer like any other: nothing is followed or sent again, and its
    // body reads as the same body with status 200 would. The photo upload alone looks at the
    // status: outside 200-299 it is the uploader's failure, which names the status.
    void aRedirectIsAnAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Kind>("kind");
        for (int status : {301, 302, 303, 307, 308}) {
            for (const auto& [kind, name] : kKinds) {
                if (kind != Kind::Image)
                    QTest::addRow("%d, %s", status, name) << status << kind;
            }
        }
    }

    void aRedirectIsAnAnswer() {
        QFETCH(int, status);
        QFETCH(Kind, kind);
        TestHttpServer elsewhere;
        elsewhere.unscripted().body = validAnswer(kind);
        const QString path = pathOf(kind);
        TestHttpServer::Response& response = server->on(path);
        response.status = status;
        response.reason = "Moved";
        response.headers = {{"Location", elsewhere.url(path).toEncoded()},
                            {"Content-Type", "text/html; charset=utf-8"}};
        response.body = validAnswer(kind);

        if (kind == Kind::SignIn) {
            const QString body = QString::fromUtf8(validAnswer(kind));
            QCOMPARE(step({{QStringLiteral("pass"), QStringLiteral("secreto")}}), body);
            QCOMPARE(lines, (QStringList{QStringLiteral("Response status: %1").arg(status),
                                         QStringLiteral("Response body: ") + body}));
        } else {
            const HttpResult result = send(kind);
            QVERIFY2(result.answered(), qPrintable(result.error));
            QCOMPARE(result.status, status);
            QCOMPARE(result.body, validAnswer(kind));
            switch (kind) {
            case Kind::RecordForm:
            case Kind::Promotions:
                QCOMPARE(decodeText(result.body, result.contentType), QStringLiteral("1"));
                break;
            case Kind::RecordMultipart: {
                const MultipartAnswer answer = readMultipartAnswer(result);
                QVERIFY(!answer.ok());
                QVERIFY2(answer.failure().text().contains(QString::number(status)),
                         qPrintable(answer.failure().text()));
                break;
            }
            case Kind::Notice: {
                const ServiceAnswer<NoticeAnswer> answer = readNoticeAnswer(result);
                QVERIFY(answer.ok());
                QCOMPARE(answer->outcome, NoticeAnswer::Outcome::Notice);
                QCOMPARE(answer->notice.titulo, QStringLiteral("Aviso"));
                break;
            }
            case Kind::History: {
                const ServiceAnswer<HistoryAnswer> answer = readHistory(result);
                QVERIFY2(answer.ok(), qPrintable(answer.failure().description));
                QCOMPARE(answer->records.size(), 1);
                QCOMPARE(answer->records[0].nombre, QStringLiteral("Ana"));
                break;
            }
            case Kind::Profile: {
                const ServiceAnswer<Profile> answer = readProfile(result);
                QVERIFY2(answer.ok(), qPrintable(answer.failure().description));
                QCOMPARE(answer->nombre, QStringLiteral("nombre de Ana"));
                break;
            }
            case Kind::SignIn:
            case Kind::Image:
                break;
            }
        }
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // Where the service's body is read whatever the status, every status delivers it.
    void everyStatusDeliversItsBody_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("post");
        for (int status : {400, 401, 403, 404, 407, 418, 500, 503}) {
            QTest::addRow("%d, form post", status) << status << true;
            QTest::addRow("%d, get", status) << status << false;
        }
    }

    void everyStatusDeliversItsBody() {
        QFETCH(int, status);
        QFETCH(bool, post);
        TestHttpServer::Response& response = server->on(kPath);
        response.status = status;
        response.reason = "Nope";
        response.body = "1##cuerpo";
        const HttpResult result = send(post ? Kind::Notice : Kind::Promotions, kPath);
        QVERIFY2(result.answered(), qPrintable(result.error));
        QCOMPARE(result.status, status);
        QCOMPARE(result.body, QByteArray("1##cuerpo"));
    }

    // A client keeps a few connections per host. Requests that hang must give theirs back when they
    // end, so that the seventh is still sent and answered.
    void hangingRequestsFreeTheirConnections_data() {
        QTest::addColumn<bool>("timed");
        QTest::newRow("with a time-out") << true;
        QTest::newRow("with the inactivity limit") << false;
    }

    void hangingRequestsFreeTheirConnections() {
        QFETCH(bool, timed);
        const QString hanging = QStringLiteral("/cuelga");
        server->on(hanging).mode = TestHttpServer::Response::NeverAnswer;
        server->on(kPath).body = "1";
        client->setTimeout(300ms);
        client->setInactivityLimit(300ms);
        int failed = 0;
        for (int i = 0; i < 6; ++i)
            client->postForm(hanging, {}, timed ? Timing::Timed : Timing::Untimed, this,
                             [&](HttpResult result) {
                                 QVERIFY(!result.answered());
                                 ++failed;
                             });
        QTRY_COMPARE(server->requestsTo(hanging).size(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(failed, 6, 5000);

        std::optional<HttpResult> seventh;
        client->postForm(kPath, {}, Timing::Timed, this,
                         [&](HttpResult result) { seventh = result; });
        QTRY_VERIFY_WITH_TIMEOUT(seventh.has_value(), 5000);
        QVERIFY2(seventh->answered(), qPrintable(seventh->error));
        QCOMPARE(seventh->body, QByteArray("1"));
    }

    // A body that never ends is cut off at the limit: a clear failure, and memory stays bounded
    // because the client stops reading instead of collecting.
    void anEndlessBodyIsCutOffAtTheLimit_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("text") << Kind::Notice;
        QTest::newRow("image") << Kind::Image;
    }

    void anEndlessBodyIsCutOffAtTheLimit() {
        QFETCH(Kind, kind);
        server->on(kPath).mode = TestHttpServer::Response::Endless;
        client->setMaxAnswerBytes(AnswerKind::Text, 256 * 1024);
        client->setMaxAnswerBytes(AnswerKind::Image, 512 * 1024);
        const HttpResult result = send(kind, kPath);
        QVERIFY(!result.answered());
        QVERIFY(result.refused);
        QVERIFY2(result.error.contains(QStringLiteral("límite")), qPrintable(result.error));
        QVERIFY(result.body.isEmpty());
        // What was sent at all stays within what the sockets buffer beyond the limit.
        QVERIFY2(server->endlessBytesSent() < 32 * 1024 * 1024,
                 qPrintable(QString::number(server->endlessBytesSent())));
    }

    void aDeclaredLengthOverTheLimitIsRefusedAtOnce() {
        TestHttpServer::Response& response = server->on(kPath);
        // Two megabytes announced, a hundred bytes sent: the rest is never waited for.
        response.headers = {{"Content-Length", "2000000"}};
        response.body = QByteArray(100, 'x');
        const HttpResult result = send(Kind::Notice, kPath);
        QVERIFY(result.refused);
        QVERIFY2(result.error.contains(QStringLiteral("límite")), qPrintable(result.error));
    }

    // While the interface thread is busy, what the process holds of an answer stays within the
    // answer's limit: the service stops being read instead of filling memory, and the answer is
    // refused as over the limit once the interface thread is back.
    void aBusyInterfaceThreadDoesNotLetAnswersGrow_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("form post, timed") << Kind::Notice;
        QTest::newRow("form post, untimed") << Kind::History;
        QTest::newRow("multipart post") << Kind::RecordMultipart;
        QTest::newRow("get, timed") << Kind::Promotions;
        QTest::newRow("get, image") << Kind::Image;
    }

    void aBusyInterfaceThreadDoesNotLetAnswersGrow() {
        QFETCH(Kind, kind);
        // The service runs on a thread of its own, so it keeps sending while this one is busy.
        QThread serviceThread;
        auto* far = new ServiceServer;
        far->on(kPath).mode = TestHttpServer::Response::Endless;
        // Time enough to see the request arrive and get busy before the answer begins.
        far->on(kPath).delayMs = 500;
        std::atomic<bool> arrived = false;
        connect(
            far, &TestHttpServer::requestReceived, far,
            [&arrived](const RecordedRequest&) { arrived = true; }, Qt::DirectConnection);
        const ServiceConfig config = far->serviceConfig();
        far->moveToThread(&serviceThread);
        connect(&serviceThread, &QThread::finished, far, &QObject::deleteLater);
        serviceThread.start();
        auto stop = qScopeGuard([&serviceThread] {
            serviceThread.quit();
            serviceThread.wait(10000);
        });
        client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
        client->setMaxAnswerBytes(AnswerKind::Text, 256 * 1024);
        client->setMaxAnswerBytes(AnswerKind::Image, 1024 * 1024);

        std::optional<HttpResult> answer;
        auto done = [&answer](HttpResult result) { answer = std::move(result); };
        if (kind == Kind::Image)
            client->getPicture(far->url(kPath), this, done);
        else if (kind == Kind::Promotions)
            client->get(far->url(kPath), Timing::Timed, AnswerKind::Text, this, done);
        else if (kind == Kind::RecordMultipart)
            client->postMultipart(kPath, {{"form-data; name=\"value1\"", {}, "42"}},
                                  Timing::Untimed, this, done);
        else
            client->postForm(kPath, {}, kind == Kind::Notice ? Timing::Timed : Timing::Untimed,
                             this, done);
        // Let the request go out, then keep this thread busy from before the answer begins
        // until the service has sent nothing for half a second (or far more than the sockets
        // of this machine can hold).
        QTRY_VERIFY(arrived);
        QVERIFY(!answer.has_value());
        const qint64 residentBefore = residentBytes();
        QVERIFY(residentBefore > 0);
        constexpr qint64 kTooMuch = 256 * 1024 * 1024;
        QElapsedTimer busy;
        busy.start();
        QElapsedTimer still;
        still.start();
        qint64 sent = far->endlessBytesSent();
        while (busy.elapsed() < 20000 && sent < kTooMuch && (sent == 0 || still.elapsed() < 500)) {
            const qint64 now = far->endlessBytesSent();
            if (now != sent) {
                sent = now;
                still.restart();
            }
        }
        // The process holds the limit and a little more; the rest waits in the sockets.
        const qint64 grown = residentBytes() - residentBefore;
        QVERIFY(sent > 0);
        QVERIFY2(sent < kTooMuch, qPrintable(QString::number(sent)));
#if !defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer freed memory stays resident in its quarantine (the service
        // thread's writes among it), so the growth would measure the allocator, not the buffer;
        // what the service could send shows the bound there.
        QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QString::number(grown)));
#else
        Q_UNUSED(grown);
#endif
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!answer->answered());
        QVERIFY(answer->refused);
        QVERIFY2(answer->error.contains(QStringLiteral("límite")), qPrintable(answer->error));
    }

    // A call without a time-out has an overall deadline: an answer that trickles a byte at a
    // time, too often for the inactivity limit, still ends.
    void aTrickleCannotKeepARequestAlive_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("record, multipart") << Kind::RecordMultipart;
        QTest::newRow("history") << Kind::History;
        QTest::newRow("profile") << Kind::Profile;
        QTest::newRow("image") << Kind::Image;
    }

    void aTrickleCannotKeepARequestAlive() {
        QFETCH(Kind, kind);
        TestHttpServer::Response& response = server->on(pathOf(kind));
        response.mode = TestHttpServer::Response::Trickle;
        response.trickleMs = 20;
        response.body = QByteArray(100000, 'x');
        client->setInactivityLimit(5s);
        client->setDeadline(700ms);
        QElapsedTimer clock;
        clock.start();
        const HttpResult result = send(kind);
        QVERIFY(!result.answered());
        QVERIFY(result.refused);
        QVERIFY2(result.error.contains(QStringLiteral("no terminó de responder")),
                 qPrintable(result.error));
        // Well before the inactivity limit could have ended it.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        if (kind == Kind::RecordMultipart) {
            const MultipartAnswer answer = readMultipartAnswer(result);
            QVERIFY(!answer.ok());
            // The message names the cause, and the transport's description tells how long.
            QCOMPARE(answer.failure().text(),
                     QStringLiteral("El servidor 127.0.0.1 no respondió a tiempo: ") +
                         result.error);
        }
    }

    // Every request asks for the answer as it is, uncompressed.
    void everyRequestAsksForAnUncompressedAnswer_data() {
        QTest::addColumn<Kind>("kind");
        for (const auto& [kind, name] : kKinds)
            QTest::newRow(name) << kind;
    }

    void everyRequestAsksForAnUncompressedAnswer() {
        QFETCH(Kind, kind);
        server->unscripted().status = 200;
        send(kind);
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        int count = 0;
        for (const auto& [name, value] : request.headers)
            count += name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
        QCOMPARE(count, 1);
    }

    // The send-once body, the read bound and the cut-off checks are built on HTTP/1.1: a server
    // that offers HTTP/2 first by ALPN is spoken to in HTTP/1.1 all the same, by every request.
    void everyRequestIsHttp11_data() {
        QTest::addColumn<Kind>("kind");
        for (const auto& [kind, name] : kKinds)
            QTest::newRow(name) << kind;
    }

    void everyRequestIsHttp11() {
        QFETCH(Kind, kind);
        server->setOfferedProtocols({QByteArray(QSslConfiguration::ALPNProtocolHTTP2),
                                     QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
        server->unscripted().status = 200;
        server->unscripted().body = validAnswer(kind);
        const HttpResult result = send(kind);
        QVERIFY2(result.answered(), qPrintable(result.error));
        QCOMPARE(result.body, validAnswer(kind));
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest request = server->requests().first();
        QCOMPARE(request.negotiatedProtocol, QByteArray("http/1.1"));
        const QByteArray method = kind == Kind::Promotions || kind == Kind::Image ? "GET" : "POST";
        const QByteArray line = method + ' ' + pathOf(kind).toUtf8() + " HTTP/1.1\r\n";
        QVERIFY2(request.raw.startsWith(line), request.raw.left(80).constData());
    }

    // An answer is complete only when it arrived whole and as it is: a compressed body, whole
    // or cut off, a body shorter than its Content-Length, or a length that cannot be read is a
    // failure, never an answer.
    void aCompressedOrCutOffAnswerIsAFailure_data() {
        // The notice answer, gzip-compressed.
        const QByteArray gzip(
            "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x2a\x4a\x2d\x2e\x28\x4d\x2d"
            "\x2e\x49\x54\xb2\x52\x32\x54\xd2\x51\x4a\xce\xcf\x29\xc9\x2c\x01\x72\x94\xd3"
            "\xc0\x00\x28\x94\x96\x9f\x97\x92\x0f\x15\x34\x30\x36\x4e\x33\x37\x05\x0a\x02"
            "\xf9\xa5\x39\xf9\x40\x21\xc7\xb2\xcc\xe2\x7c\xa0\x40\x6e\x6a\x5e\x71\x62\x56"
            "\x2a\x50\xc4\xa6\xc0\xce\x23\x3f\x27\xd1\x46\xbf\xc0\x4e\xa9\x16\x00\x13\x82"
            "\x31\xb3\x62\x00\x00\x00",
            101);
        const QByteArray deflate = qCompress(validAnswer(Kind::Notice)).mid(4);
        QTest::addColumn<HttpHeaderList>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("answered");
        const int whole = TestHttpServer::Response::Answer;
        const int cut = TestHttpServer::Response::CloseMidway;
        QTest::newRow("gzip, whole")
            << HttpHeaderList{{"Content-Encoding", "gzip"}} << gzip << whole << false;
        QTest::newRow("gzip, cut off")
            << HttpHeaderList{{"Content-Encoding", "gzip"}} << gzip << cut << false;
        QTest::newRow("gzip, cut off, no length")
            << HttpHeaderList{{"Content-Encoding", "gzip"}} << gzip.left(60)
            << int(TestHttpServer::Response::Trickle) << false;
        QTest::newRow("deflate, whole")
            << HttpHeaderList{{"Content-Encoding", "deflate"}} << deflate << whole << false;
        QTest::newRow("identity and gzip")
            << HttpHeaderList{{"Content-Encoding", "identity, gzip"}} << gzip << whole << false;
        QTest::newRow("shorter than its length")
            << HttpHeaderList{} << validAnswer(Kind::Notice) << cut << false;
        QTest::newRow("two lengths that differ")
            << HttpHeaderList{{"Content-Length", "5"}, {"Content-Length", "100"}}
            << validAnswer(Kind::Notice).left(5) << whole << false;
        QTest::newRow("a length that is no number") << HttpHeaderList{{"Content-Length", "0x20"}}
                                                    << validAnswer(Kind::Notice) << whole << false;
        QTest::newRow("identity, whole") << HttpHeaderList{{"Content-Encoding", "Identity"}}
                                         << validAnswer(Kind::Notice) << whole << true;
        QTest::newRow("as it is, whole")
            << HttpHeaderList{} << validAnswer(Kind::Notice) << whole << true;
    }

    void aCompressedOrCutOffAnswerIsAFailure() {
        QFETCH(HttpHeaderList, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(bool, answered);
        TestHttpServer::Response& response = server->on(paths::notice);
        response.headers = headers;
        response.body = body;
        response.mode = TestHttpServer::Response::Mode(mode);
        response.trickleMs = 1;
        const HttpResult result = send(Kind::Notice);
        QCOMPARE(result.answered(), answered);
        const ServiceAnswer<NoticeAnswer> answer = readNoticeAnswer(result);
        QCOMPARE(answer.ok(), answered);
        if (answered)
            QCOMPARE(answer->outcome, NoticeAnswer::Outcome::Notice);
        else
            QVERIFY(!result.error.isEmpty());
    }

    // An interim answer (1xx) comes before the answer; "100 Continue" is passed over alone, and
    // any other is a failure, never an empty answer that stands for the one after it.
    void anInterimAnswerIsNotTheAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("102 Processing") << 102 << QByteArray("Processing");
        QTest::newRow("103 Early Hints") << 103 << QByteArray("Early Hints");
    }

    void anInterimAnswerIsNotTheAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        TestHttpServer::Response& response = server->on(paths::notice);
        // The interim answer's head, then the final answer, whose head the server writes.
        response.status = status;
        response.reason = reason + "\r\nLink: </estilo.css>; rel=preload\r\n\r\nHTTP/1.1 200 OK";
        response.body = validAnswer(Kind::Notice);
        const HttpResult result = send(Kind::Notice);
        QVERIFY(!result.answered());
        QVERIFY2(result.error.contains(QString::number(status)), qPrintable(result.error));
        QVERIFY(!readNoticeAnswer(result).ok());
    }

    // A service that reads the request and closes without answering receives every POST once:
    // it may have stored the record before it failed. A GET may be sent once more.
    void aDroppedRequestIsSentAtMostOnce_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("mostSends");
        QTest::newRow("sign-in") << Kind::SignIn << 1;
        QTest::newRow("record, form") << Kind::RecordForm << 1;
        QTest::newRow("record, multipart") << Kind::RecordMultipart << 1;
        QTest::newRow("notice") << Kind::Notice << 1;
        QTest::newRow("history") << Kind::History << 1;
        QTest::newRow("profile") << Kind::Profile << 1;
        QTest::newRow("promotions (GET)") << Kind::Promotions << 2;
    }

    void aDroppedRequestIsSentAtMostOnce() {
        QFETCH(Kind, kind);
        QFETCH(int, mostSends);
        server->unscripted().mode = TestHttpServer::Response::CloseImmediately;
        const HttpResult result = send(kind);
        QVERIFY(!result.answered());
        QVERIFY(!result.error.isEmpty());
        QVERIFY(server->requests().size() >= 1);
        QVERIFY2(server->requests().size() <= mostSends,
                 qPrintable(QString::number(server->requests().size())));
    }

    // The same after an answer on the same path: every POST goes out on a connection of its
    // own, never on one kept alive from an earlier answer, which the service may have closed
    // before it read the record.
    void aDroppedRequestAfterAnAnswerIsSentOnce_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("record, form") << Kind::RecordForm;
        QTest::newRow("record, multipart") << Kind::RecordMultipart;
        QTest::newRow("sign-in") << Kind::SignIn;
    }

    void aDroppedRequestAfterAnAnswerIsSentOnce() {
        QFETCH(Kind, kind);
        TestHttpServer::Response answered;
        answered.body = "1";
        TestHttpServer::Response dropped;
        dropped.mode = TestHttpServer::Response::CloseImmediately;
        server->unscripted() = answered;
        const QString path = pathOf(kind);
        server->enqueue(path, answered);
        server->enqueue(path, dropped);

        QVERIFY(send(kind).answered());
        const HttpResult second = send(kind);
        QVERIFY(!second.answered());
        QCOMPARE(server->connectionCount(), 2);
        QCOMPARE(server->requestsTo(path).size(), 2);
    }

    // An answer ends where its framing says: at its length, at its last chunk, or, without
    // either, at a close that TLS confirms with its close_notify alert. An answer whose end did
    // not come is cut off, whatever arrived of it.
    void anAnswerEndsOnlyWhereItsFramingSays_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body"); // of a complete answer
        QTest::addColumn<HttpResult::Cause>("cause");
        const int closed = TestHttpServer::Response::Raw;
        const int dropped = TestHttpServer::Response::RawDropped;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        const QByteArray length = head + "Content-Length: ";
        const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
        using C = HttpResult::Cause;
        QTest::newRow("length, whole")
            << closed << length + "5\r\n\r\nhello" << QByteArray("hello") << C::None;
        QTest::newRow("length, short")
            << closed << length + "100\r\n\r\nhello" << QByteArray() << C::Cut;
        QTest::newRow("length, short, dropped")
            << dropped << length + "100\r\n\r\nhello" << QByteArray() << C::Cut;
        QTest::newRow("chunks, whole") << closed << chunked + "5\r\nhello\r\n0\r\n\r\n"
                                       << QByteArray("hello") << C::None;
        QTest::newRow("chunks, no last chunk") << closed << chunked + "5\r\nhello\r\n"
                                               << QByteArray() << C::Cut;
        QTest::newRow("chunks, cut in a chunk")
            << closed << chunked + "a\r\nhel" << QByteArray() << C::Cut;
        QTest::newRow("chunks, dropped") << dropped << chunked + "5\r\nhello\r\n"
                                         << QByteArray() << C::Cut;
        QTest::newRow("close, with close_notify")
            << closed << head + "\r\nhello" << QByteArray("hello") << C::None;
        QTest::newRow("close, without close_notify")
            << dropped << head + "\r\nhello" << QByteArray() << C::Cut;
        QTest::newRow("a transfer encoding beside chunks")
            << closed << head + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"
            << QByteArray() << C::Malformed;
        QTest::newRow("nothing") << dropped << QByteArray() << QByteArray() << C::Cut;
        QTest::newRow("closed inside the head") << closed << head << QByteArray() << C::Cut;
        // A name curl would not read as the length or the encoding leaves no framing to hold.
        QTest::newRow("a space before a length's colon")
            << dropped << head + "Content-Length : 100\r\n\r\nhello" << QByteArray()
            << C::Malformed;
        QTest::newRow("a space before an encoding's colon")
            << dropped << head + "Transfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n"
            << QByteArray() << C::Malformed;
    }

    void anAnswerEndsOnlyWhereItsFramingSays() {
        QFETCH(int, mode);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        QFETCH(HttpResult::Cause, cause);
        server->on(kPath).mode = TestHttpServer::Response::Mode(mode);
        server->on(kPath).body = answer;
        const HttpResult result = send(Kind::Notice, kPath);
        QVERIFY2(result.cause == cause, qPrintable(result.error));
        QCOMPARE(result.answered(), cause == HttpResult::Cause::None);
        QCOMPARE(result.body, body);
        if (!result.answered())
            QVERIFY(!result.error.isEmpty());
        // Whatever came back, the request had gone out whole.
        QVERIFY(result.requestSent);
        QCOMPARE(server->requestsTo(kPath).size(), 1);
    }

    // A head that never ends is refused well before it could fill memory.
    void anEndlessHeadIsRefused() {
        server->on(kPath).mode = TestHttpServer::Response::EndlessHead;
        const qint64 residentBefore = residentBytes();
        const HttpResult result = send(Kind::Notice, kPath);
        QVERIFY(!result.answered());
        QVERIFY(result.refused);
        QCOMPARE(result.cause, HttpResult::Cause::TooLarge);
        QVERIFY2(server->endlessBytesSent() < 8 * 1024 * 1024,
                 qPrintable(QString::number(server->endlessBytesSent())));
#if !defined(__SANITIZE_ADDRESS__)
        const qint64 grown = residentBytes() - residentBefore;
        QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QString::number(grown)));
#else
        Q_UNUSED(residentBefore);
#endif
    }

    // The extra authority is trusted for the service host only: the same server reached under
    // another name is not vouched for by it.
    void theExtraAuthorityVouchesForTheServiceHostOnly() {
        server->on(kPath).body = "1";
        const ServiceConfig config = server->serviceConfig();

        const HttpResult own = get(config.httpsUrl(kPath));
        QVERIFY2(own.answered(), qPrintable(own.error));
        QUrl other = config.httpsUrl(kPath);
        other.setHost(QStringLiteral("localhost"));
        const HttpResult foreign = get(other);
        QVERIFY(!foreign.answered());
        QCOMPARE(server->requestsTo(kPath).size(), 1);
    }

    // A certificate is trusted only when an authority that the request trusts signed it and one
    // of its alternative names is the host: a common name that matches beside alternative names
    // that do not is not enough.
    void aCertificateMustNameTheHost_data() {
        QTest::addColumn<QByteArray>("altNames");
        QTest::addColumn<bool>("trustedAuthority");
        QTest::addColumn<HttpResult::Cause>("cause");
        using C = HttpResult::Cause;
        QTest::newRow("the address") << QByteArray("IP:127.0.0.1") << true << C::None;
        QTest::newRow("another name, the address as common name")
            << QByteArray("DNS:otro.example") << true << C::CertificateHostMismatch;
        QTest::newRow("another address")
            << QByteArray("IP:127.0.0.2") << true << C::CertificateHostMismatch;
        QTest::newRow("no alternative names, the address as common name")
            << QByteArray() << true << C::CertificateHostMismatch;
        QTest::newRow("an authority not trusted")
            << QByteArray("IP:127.0.0.1") << false << C::CertificateUntrusted;
    }

    void aCertificateMustNameTheHost() {
        QFETCH(QByteArray, altNames);
        QFETCH(bool, trustedAuthority);
        QFETCH(HttpResult::Cause, cause);
        const TestTlsMaterial tls = TestHttpServer::makeTlsMaterial(altNames);
        QVERIFY2(tls.isValid(), qPrintable(tls.error));
        TestHttpServer other;
        QVERIFY(other.listenTls(tls.certificate, tls.key));
        other.on(kPath).body = "1";
        ServiceConfig config = server->serviceConfig();
        if (trustedAuthority)
            config.extraCertificates = tls.caCertificate.toPem();
        client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
        const HttpResult result = get(other.url(kPath));
        QVERIFY2(result.cause == cause, qPrintable(result.error));
        QCOMPARE(result.answered(), cause == HttpResult::Cause::None);
        QCOMPARE(other.requestsTo(kPath).size(), result.answered() ? 1 : 0);
    }

    // The extra authority is trusted beside the system's, never instead of them. A throw-away
    // authority stands for the system's here, in a folder of its own as the system keeps them.
    void theSystemsAuthoritiesStayTrusted_data() {
        QTest::addColumn<bool>("signedBySystem");
        QTest::addColumn<bool>("withExtra");
        QTest::newRow("the system's, no extra") << true << false;
        QTest::newRow("the system's, beside the extra") << true << true;
        QTest::newRow("the extra") << false << true;
        QTest::newRow("neither") << false << false;
    }

    void theSystemsAuthoritiesStayTrusted() {
        QFETCH(bool, signedBySystem);
        QFETCH(bool, withExtra);
        const TestTlsMaterial system =
            TestHttpServer::makeTlsMaterial("IP:127.0.0.1", QStringLiteral("System Authority"));
        QVERIFY2(system.isValid(), qPrintable(system.error));
        TestHttpServer bySystem;
        QVERIFY(bySystem.listenTls(system.certificate, system.key));
        QTemporaryDir folder;
        QVERIFY(QFile::copy(system.caFile, folder.filePath(QStringLiteral("authority.pem"))));
        QCOMPARE(
            QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("rehash"), folder.path()}),
            0);
        TestHttpServer& target = signedBySystem ? bySystem : *server;
        target.on(kPath).body = "1";
        ServiceConfig config = server->serviceConfig();
        if (!withExtra)
            config.extraCertificates.clear();
        CurlHttpTransport::Options options;
        options.systemAuthorities = folder.path();
        client =
            std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>(options));
        const HttpResult result = get(target.url(kPath));
        const bool trusted = signedBySystem || withExtra;
        QVERIFY2(result.answered() == trusted, qPrintable(result.error));
        QCOMPARE(result.cause,
                 trusted ? HttpResult::Cause::None : HttpResult::Cause::CertificateUntrusted);
    }

    // The proxy that the environment names, as curl reads it, or the one the transport is given,
    // carries the request; one that wants credentials it does not get ends it with that cause.
    void aProxyCarriesTheRequest_data() {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("named by the environment") << true;
        QTest::newRow("given to the transport") << false;
    }

    void aProxyCarriesTheRequest() {
        QFETCH(bool, fromEnvironment);
        TestHttpServer proxy;
        proxy.unscripted().status = 407;
        proxy.unscripted().reason = "Proxy Authentication Required";
        proxy.unscripted().headers = {{"Proxy-Authenticate", "Basic realm=\"oficina\""}};
        const QByteArray address = "http://127.0.0.1:" + QByteArray::number(proxy.port());
        CurlHttpTransport::Options options;
        if (fromEnvironment)
            qputenv("https_proxy", address);
        else
            options.proxies.proxy = QString::fromLatin1(address);
        auto restore = qScopeGuard([] { qunsetenv("https_proxy"); });
        server->on(kPath).body = "1";
        client = std::make_unique<ServiceClient>(server->serviceConfig(),
                                                 std::make_unique<CurlHttpTransport>(options));
        const HttpResult result = get(server->url(kPath));
        QVERIFY(!result.answered());
        QCOMPARE(result.cause, HttpResult::Cause::ProxyAuth);
        QVERIFY(!proxy.requests().isEmpty());
        QCOMPARE(proxy.requests().first().method, QByteArray("CONNECT"));
        QVERIFY(server->requests().isEmpty());
    }

    // The authority file decides whom the app trusts: one that others can change is refused.
    void anAuthorityFileOthersCanWriteIsRefused_data() {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("owner only") << int(QFile::ReadOwner | QFile::WriteOwner) << true;
        QTest::newRow("readable by all")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
            << true;
        QTest::newRow("group may write")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup)
            << false;
        QTest::newRow("anyone may write")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther)
            << false;
    }

    void anAuthorityFileOthersCanWriteIsRefused() {
        QFETCH(int, permissions);
        QFETCH(bool, trusted);
        const TestTlsMaterial tls = TestHttpServer::makeTlsMaterial();
        QVERIFY2(tls.isValid(), qPrintable(tls.error));
        QVERIFY(QFile::setPermissions(tls.caFile, QFile::Permissions(permissions)));
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QUELVAN_SERVICE_CA_FILE"), tls.caFile);
        const ServiceConfig config = ServiceConfig::load(QString(), environment, *console);
        QCOMPARE(!config.extraCertificates.isEmpty(), trusted);
        QCOMPARE(lines.isEmpty(), trusted);
        if (!trusted)
            QVERIFY2(lines.first().contains(QStringLiteral("otros usuarios")),
                     qPrintable(lines.first()));
    }

private:
    // The resident memory of this process now, or 0 where the system does not say.
    static qint64 residentBytes() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

    static QString pathOf(Kind kind) {
        switch (kind) {
        case Kind::SignIn:
            return paths::signIn;
        case Kind::RecordForm:
        case Kind::RecordMultipart:
            return paths::uploadMedia;
        case Kind::Notice:
            return paths::notice;
        case Kind::History:
            return paths::history;
        case Kind::Profile:
            return paths::profileData;
        case Kind::Promotions:
            return paths::promotions;
        case Kind::Image:
            return QStringLiteral("/imagenes/logo.png");
        }
        return QString();
    }

    // Sends the request of `kind` as the app does, to its own path or to `path`.
    HttpResult send(Kind kind, const QString& path = QString()) {
        const QString target = path.isEmpty() ? pathOf(kind) : path;
        std::optional<HttpResult> answer;
        auto done = [&answer](HttpResult result) { answer = std::move(result); };
        const FormFields fields{{QStringLiteral("usuario"), QStringLiteral("42")}};
        switch (kind) {
        case Kind::SignIn:
        case Kind::RecordForm:
        case Kind::Notice:
            client->postForm(target, fields, Timing::Timed, this, done);
            break;
        case Kind::History:
        case Kind::Profile:
            client->postForm(target, fields, Timing::Untimed, this, done);
            break;
        case Kind::RecordMultipart: {
            QTemporaryDir folder;
            const QString photo = folder.filePath(QStringLiteral("captura.png"));
            QFile file(photo);
            if (!file.open(QIODevice::WriteOnly) || file.write("PNG") != 3)
                return {};
            file.close();
            MultipartBody body = multipartBody(RegistrationMode::completo(), {}, photo);
            client->postMultipart(target, body.parts, Timing::Untimed, this, done);
            break;
        }
        case Kind::Promotions:
            client->get(server->url(target), Timing::Timed, AnswerKind::Text, this, done);
            break;
        case Kind::Image:
            client->getPicture(server->url(target), this, done);
            break;
        }
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
            return {};
        return *answer;
    }

    HttpResult get(const QUrl& url) {
        std::optional<HttpResult> answer;
        client->get(url, Timing::Timed, AnswerKind::Text, this,
                    [&answer](HttpResult result) { answer = std::move(result); });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
            return {};
        return *answer;
    }

    QString step(const FormFields& fields) {
        lines.clear();
        std::optional<QString> answer;
        client->postFormForText(kPath, fields, *console, this,
                                [&](QString text) { answer = text; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
            return QStringLiteral("<no answer>");
        return *answer;
    }
};

QTEST_MAIN(TestHostileService)
#include "tst_hostile_service.moc"
