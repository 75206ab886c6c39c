// The request step against a loopback server: the form body byte for byte, the decoding of
// answers, the two sentinel texts, the loading overlay and the console lines.

#include "app_harness.h"
#include "client_fixture.h"
#include "core/console.h"
#include "core/service_client.h"
#include "network/curl_http_transport.h"
#include "ui/dialog_overlay.h"
#include "ui/request_step.h"

#include <memory>
#include <optional>
#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kPath = QStringLiteral("/trabenu/php/ingresar.php");
// What the console says after "Connection Timeout" for the stand-in service.
const QString kNoAnswerInTime = QStringLiteral("El servidor 127.0.0.1 no respondió a tiempo.");
} // namespace

class TestServiceClient : public QObject, private ClientFixture {
    Q_OBJECT

private slots:
    void init() {
        startClient();
        overlay = std::make_unique<DialogOverlay>();
    }

    void cleanup() {
        overlay.reset();
        stopClient();
    }

    void defaultTimeoutIsNinetySeconds() {
        QCOMPARE(ServiceClient(ServiceConfig{}, std::make_unique<CurlHttpTransport>()).timeout(),
                 std::chrono::milliseconds(90s));
    }

    void formEncoding_data() {
        QTest::addColumn<FormFields>("fields");
        QTest::addColumn<QByteArray>("body");
        auto fields = [](const char* correo, const char* pass, const char* idemp) {
            return FormFields{{QStringLiteral("correo"), QString::fromUtf8(correo)},
                              {QStringLiteral("pass"), QString::fromUtf8(pass)},
                              {QStringLiteral("idemp"), QString::fromUtf8(idemp)}};
        };
        QTest::newRow("plain, in order")
            << fields("ana", "x1", "12") << QByteArray("correo=ana&pass=x1&idemp=12");
        QTest::newRow("spaces") << fields("ana maria", " a ", "1 2")
                                << QByteArray("correo=ana+maria&pass=+a+&idemp=1+2");
        QTest::newRow("ampersand, equals, plus, percent")
            << fields("a&b=c", "p+q%", "&=")
            << QByteArray("correo=a%26b%3Dc&pass=p%2Bq%25&idemp=%26%3D");
        QTest::newRow("accents") << fields("José Ñúñez", "é", "ü")
                                 << QByteArray("correo=Jos%C3%A9+%C3%91%C3%BA%C3%B1ez&pass=%C3%A9"
                                               "&idemp=%C3%BC");
        QTest::newRow("emoji") << fields("😀", "a😀b", "")
                               << QByteArray("correo=%F0%9F%98%80&pass=a%F0%9F%98%80b&idemp=");
        QTest::newRow("empty values are sent")
            << fields("", "", "") << QByteArray("correo=&pass=&idemp=");
        QTest::newRow("unreserved characters stay")
            << fields("a-b.c_d~e", "AZaz09", "")
            << QByteArray("correo=a-b.c_d~e&pass=AZaz09&idemp=");
    }

    void formEncoding() {
        QFETCH(FormFields, fields);
        QFETCH(QByteArray, body);
        QCOMPARE(encodeForm(fields), body);

        std::optional<QString> answer;
        requestStep(*client, *overlay, *console, kPath, fields, this,
                    [&](QString text) { answer = text; });
        QTRY_VERIFY(answer.has_value());
        const QList<RecordedRequest> requests = server->requestsTo(kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].body, body);
        QVERIFY(requests[0].raw.endsWith("\r\n\r\n" + body));
        QCOMPARE(requests[0].header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QVERIFY(!requests[0].hasHeader("Cookie"));
    }

    void answerDecoding_data() {
        QTest::addColumn<QByteArray>("contentType"); // empty: no Content-Type header
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray e = "\xc3\xa9"; // é in UTF-8
        QTest::newRow("no charset reads ISO-8859-1")
            << QByteArray("text/html") << e << QStringLiteral("\u00c3\u00a9");
        QTest::newRow("no Content-Type reads ISO-8859-1")
            << QByteArray() << e << QStringLiteral("\u00c3\u00a9");
        QTest::newRow("charset=utf-8")
            << QByteArray("text/html; charset=utf-8") << e << QStringLiteral("é");
        QTest::newRow("quoted upper-case UTF-8")
            << QByteArray("text/plain;charset=\"UTF-8\"") << e << QStringLiteral("é");
        QTest::newRow("charset=iso-8859-1") << QByteArray("text/html; charset=iso-8859-1")
                                            << QByteArray("\xe9") << QStringLiteral("é");
        QTest::newRow("unsupported charset reads ISO-8859-1")
            << QByteArray("text/html; charset=x-klingon") << e << QStringLiteral("\u00c3\u00a9");
        QTest::newRow("invalid UTF-8 is a failure")
            << QByteArray("text/html; charset=utf-8") << QByteArray("1##\xff\xfe")
            << QStringLiteral("Http Connection Error");
        QTest::newRow("UTF-8 cut inside a character is a failure")
            << QByteArray("text/html; charset=utf-8") << QByteArray("1##\xc3")
            << QStringLiteral("Http Connection Error");
        QTest::newRow("UTF-8 cut inside a byte order mark is a failure")
            << QByteArray("text/html; charset=utf-8") << QByteArray("\xef\xbb")
            << QStringLiteral("Http Connection Error");
        QTest::newRow("emoji under utf-8") << QByteArray("text/html; charset=utf-8")
                                           << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("😀");
    }

    void answerDecoding() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TestHttpServer::Response& response = server->on(kPath);
        if (!contentType.isEmpty())
            response.headers = {{"Content-Type", contentType}};
        response.body = body;
        QCOMPARE(step(), expected);
        QVERIFY(!overlay->isShowing());
        if (expected == kHttpConnectionError) {
            QCOMPARE(lines, QStringList{kHttpConnectionError});
        } else {
            QCOMPARE(lines, (QStringList{QStringLiteral("Response status: 200"),
                                         QStringLiteral("Response body: ") + expected}));
        }
    }

    // The status code is not examined: an error status with a body is an answer.
    void errorStatusIsAnAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("404") << 404;
        QTest::newRow("401") << 401;
    }

    void errorStatusIsAnAnswer() {
        QFETCH(int, status);
        const QByteArray body = "1##77##033f75##18c2b2##ffffff##ffffff##a##b##1##0##5";
        TestHttpServer::Response& response = server->on(kPath);
        response.status = status;
        response.reason = "Error";
        response.body = body;
        QCOMPARE(step(), QString::fromLatin1(body));
        QCOMPARE(lines.value(0), QStringLiteral("Response status: %1").arg(status));
        QCOMPARE(lines.value(1), QStringLiteral("Response body: ") + QString::fromLatin1(body));
    }

    void overlayFramesTheStep() {
        server->on(kPath).mode = TestHttpServer::Response::NeverAnswer;
        client->setTimeout(400ms);
        QSignalSpy arrived(server.get(), &TestHttpServer::requestReceived);
        std::optional<QString> answer;
        requestStep(*client, *overlay, *console, kPath, {}, this,
                    [&](QString text) { answer = text; });
        // Shown before the request goes out, and still up while the service keeps silent.
        QVERIFY(overlay->isShowing());
        QVERIFY(arrived.wait());
        QVERIFY(overlay->isShowing());
        QVERIFY(!answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, kConnectionTimeout);
        QVERIFY(!overlay->isShowing());
        QCOMPARE(lines, (QStringList{kConnectionTimeout, kNoAnswerInTime}));
    }

    // The time-out aborts the request, so its connection is free again and a late answer has
    // nowhere to go.
    void timeOutAbortsTheRequest() {
        TestHttpServer::Response& response = server->on(kPath);
        response.body = "1##late";
        response.delayMs = 600;
        client->setTimeout(150ms);
        QList<bool> ended; // whether each request ended aborted
        connect(&client->transport(), &HttpTransport::requestEnded, this,
                [&ended](const QUrl&, bool aborted) { ended << aborted; });
        int calls = 0;
        QString answer;
        requestStep(*client, *overlay, *console, kPath, {}, this, [&](QString text) {
            ++calls;
            answer = text;
        });
        QTRY_COMPARE(calls, 1);
        QCOMPARE(answer, kConnectionTimeout);
        QCOMPARE(ended, QList<bool>{true});
        // Another overlay item shown after the time-out is left alone.
        overlay->showLoading();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(overlay->itemCount(), 1);
        QCOMPARE(lines, (QStringList{kConnectionTimeout, kNoAnswerInTime}));
    }

    // The sentinel, then the cause (its first words; a detail of the transport's follows).
    void connectionFailures_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cause");
        const QString cut = QStringLiteral("La conexión con 127.0.0.1 se cortó");
        QTest::newRow("refused port")
            << -1 << QStringLiteral("No se pudo conectar con el servidor 127.0.0.1: ");
        QTest::newRow("closed at once") << int(TestHttpServer::Response::CloseImmediately) << cut;
        QTest::newRow("closed midway") << int(TestHttpServer::Response::CloseMidway) << cut;
    }

    void connectionFailures() {
        QFETCH(int, mode);
        QFETCH(QString, cause);
        if (mode < 0) {
            ServiceConfig config = server->serviceConfig();
            config.httpsPort = TestHttpServer::refusedPort();
            client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
        } else {
            TestHttpServer::Response& response = server->on(kPath);
            response.mode = TestHttpServer::Response::Mode(mode);
            response.body = QByteArray(4096, 'x');
        }
        // A long time-out: the failure must be known well before it.
        client->setTimeout(60s);
        QCOMPARE(step(), kHttpConnectionError);
        QVERIFY(!overlay->isShowing());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), kHttpConnectionError);
        QVERIFY2(lines.last().startsWith(cause), qPrintable(lines.last()));
    }

    // Every request's result goes through one reading: an answer, or one failure with its
    // cause, the description a message shows and the fixed text that stands for it.
    void answerPath_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("successOnly");
        QTest::addColumn<int>("cause"); // -1: an answer
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentinel");
        using C = ServiceFailure::Cause;
        const int answered = int(HttpResult::Outcome::Answered);
        const int failed = int(HttpResult::Outcome::Failed);
        const int timedOut = int(HttpResult::Outcome::TimedOut);
        const QByteArray utf8 = "text/plain; charset=utf-8";
        QTest::newRow("an answer") << answered << 200 << utf8 << QByteArray("1") << QString()
                                   << false << false << -1 << QStringLiteral("1") << QString();
        QTest::newRow("an error status is an answer")
            << answered << 500 << utf8 << QByteArray("1") << QString() << false << false << -1
            << QStringLiteral("1") << QString();
        QTest::newRow("an error status where only a success counts")
            << answered << 500 << utf8 << QByteArray("1") << QString() << false << true
            << int(C::Status) << QStringLiteral("El servicio respondió con el estado 500")
            << kHttpConnectionError;
        QTest::newRow("a redirect where only a success counts")
            << answered << 302 << utf8 << QByteArray() << QString() << false << true
            << int(C::Status) << QStringLiteral("El servicio respondió con el estado 302")
            << kHttpConnectionError;
        QTest::newRow("time-out") << timedOut << 0 << QByteArray() << QByteArray()
                                  << QStringLiteral("otra descripción") << false << false
                                  << int(C::TimedOut) << kConnectionTimeout << kConnectionTimeout;
        QTest::newRow("no connection")
            << failed << 0 << QByteArray() << QByteArray() << QStringLiteral("Connection refused")
            << false << false << int(C::Connection)
            << QStringLiteral("Falló la petición a reloj.mx: Connection refused.")
            << kHttpConnectionError;
        QTest::newRow("a failure without a description")
            << failed << 0 << QByteArray() << QByteArray() << QString() << false << false
            << int(C::Connection) << QStringLiteral("Falló la petición a reloj.mx.")
            << kHttpConnectionError;
        QTest::newRow("refused by the client")
            << failed << 200 << QByteArray() << QByteArray()
            << QStringLiteral("La respuesta supera el límite") << true << false << int(C::Refused)
            << QStringLiteral("Falló la petición a reloj.mx: La respuesta supera el límite.")
            << kHttpConnectionError;
        QTest::newRow("a body that does not decode")
            << answered << 200 << utf8 << QByteArray("\xff\xfe") << QString() << false << false
            << int(C::Charset) << QStringLiteral("ilegible") << kHttpConnectionError;
    }

    void answerPath() {
        QFETCH(int, outcome);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, refused);
        QFETCH(bool, successOnly);
        QFETCH(int, cause);
        QFETCH(QString, text);
        QFETCH(QString, sentinel);
        HttpResult result;
        result.outcome = HttpResult::Outcome(outcome);
        result.status = status;
        result.contentType = contentType;
        result.body = body;
        result.error = error;
        result.refused = refused;
        // A failure on the wire keeps the transport's finer reason, and its text names it.
        const bool onTheWire = result.outcome != HttpResult::Outcome::Answered;
        result.cause = onTheWire ? HttpResult::Cause::Other : HttpResult::Cause::None;
        result.host = QStringLiteral("reloj.mx");
        const ServiceFailure* failure = nullptr;
        const ServiceAnswer<QByteArray> bytes =
            readBody(result, successOnly ? StatusRule::SuccessOnly : StatusRule::AnyStatus);
        const ServiceAnswer<ServiceText> decoded = readText(result, QStringLiteral("ilegible"));
        if (successOnly) {
            QCOMPARE(bytes.ok(), cause < 0);
            failure = &bytes.failure();
        } else {
            QCOMPARE(decoded.ok(), cause < 0);
            failure = &decoded.failure();
            if (cause < 0) {
                QCOMPARE(decoded->body, text);
                QCOMPARE(decoded->status, status);
            }
        }
        if (cause < 0)
            return;
        QCOMPARE(int(failure->cause), cause);
        QCOMPARE(failure->text(), text);
        QCOMPARE(failure->sentinel(), sentinel);
        QCOMPARE(failure->wireCause, result.cause);
    }

    void answeredRequestLeavesNoTimer_data() {
        QTest::addColumn<bool>("timed");
        QTest::newRow("with the time-out") << true;
        QTest::newRow("with the inactivity limit and the deadline") << false;
    }

    // A request's limits end with it: once it is answered nothing of it stays with the event
    // loop, however many requests a day brings.
    void answeredRequestLeavesNoTimer() {
        QFETCH(bool, timed);
        server->on(kPath).body = "1";
        const QObject* loop = QAbstractEventDispatcher::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qsizetype before = loop->children().size();
        for (int i = 0; i < 3; ++i) {
            bool answered = false;
            client->postForm(kPath, {}, timed ? Timing::Timed : Timing::Untimed, this,
                             [&answered](const HttpResult&) { answered = true; });
            QTRY_VERIFY(answered);
        }
        // What an earlier test left there may have gone meanwhile.
        QTRY_VERIFY(loop->children().size() <= before);
    }

    void noCookieIsKept() {
        TestHttpServer::Response first;
        first.headers = {{"Set-Cookie", "PHPSESSID=abc123; Path=/"}};
        first.body = "uno";
        TestHttpServer::Response second;
        second.body = "dos";
        server->enqueue(kPath, first);
        server->enqueue(kPath, second);
        QCOMPARE(step(), QStringLiteral("uno"));
        QCOMPARE(step(), QStringLiteral("dos"));
        const QList<RecordedRequest> requests = server->requestsTo(kPath);
        QCOMPARE(requests.size(), 2);
        for (const RecordedRequest& request : requests)
            QVERIFY2(!request.hasHeader("Cookie"), request.raw.constData());
    }

    // A caller that goes away while waiting receives nothing, but the overlay that the step
    // showed is dismissed all the same.
    void goneCallerStillDismissesTheOverlay() {
        server->on(kPath).delayMs = 100;
        auto* caller = new QObject;
        bool called = false;
        QSignalSpy arrived(server.get(), &TestHttpServer::requestReceived);
        requestStep(*client, *overlay, *console, kPath, {}, caller,
                    [&](QString) { called = true; });
        QVERIFY(arrived.wait());
        delete caller;
        QTRY_VERIFY(!overlay->isShowing());
        QTRY_COMPARE(lines.size(), 2);
        QVERIFY(!called);
    }

private:
    QString step(const FormFields& fields = {{QStringLiteral("correo"), QStringLiteral("a")}}) {
        lines.clear();
        std::optional<QString> answer;
        requestStep(*client, *overlay, *console, kPath, fields, this,
                    [&](QString text) { answer = text; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
            return QStringLiteral("<no answer>");
        return *answer;
    }

    std::unique_ptr<DialogOverlay> overlay;
};

QTEST_MAIN(TestServiceClient)
#include "tst_service_client.moc"
