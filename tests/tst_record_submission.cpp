// Sending a record on its own, without a screen: what each mode asks of its screen, in which
// order, what it writes to the console, and when the notice request follows.

#include "app_harness.h"
#include "core/photo.h"
#include "core/registration_mode.h"
#include "core/service_client.h"
#include "core/upload.h"
#include "registration/record_submission.h"
#include "test_http_server.h"
#include "ui/app_context.h"

#include <memory>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {
// Writes the steps it is asked for into one list, so a single comparison checks which came, in
// what order and how often. A message is kept with its text after the "message:" prefix.
class FakeHost final : public SubmissionHost {
public:
    QStringList calls;
    // What isOnStack() reports. A test sets it to false to play a screen that has gone before the
    // answer comes.
    bool onStack = true;
    // Mutable because isOnStack() is const. The tests wait for it to reach 1, which tells them
    // that an answer or a failure has arrived even when it leaves no other trace.
    mutable int onStackChecks = 0; // asked once per answer, as it arrives
    bool isOnStack() const override {
        ++onStackChecks;
        return onStack;
    }
    void mostrar_loading() override { calls << QStringLiteral("loading"); }
    void hideLoading() override { calls << QStringLiteral("hide"); }
    void mensaje_final(const QString& text) override { calls << QStringLiteral("message:") + text; }
    void dropPhoto() override { calls << QStringLiteral("drop"); }
    void inicio() override { calls << QStringLiteral("inicio"); }
};

// Holds the prefix too, as it is compared with whole entries of `calls`.
const QString kSuccess = QStringLiteral("message:Tu Entrada se registró correctamente");
// The leading line break is part of the note: it puts the note under the failure's own text, and
// failures() cuts both off together.
const QString kMayBeStored = QStringLiteral("\nPuede que el registro se haya guardado: revise "
                                            "Historia antes de intentarlo de nuevo.");
} // namespace

// Makes the enum usable as a test column. The macro specialises a template of Qt's, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TestHttpServer::Response::Mode)

class TestRecordSubmission : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void failures_data();
    void failures();
    void anAnswerAfterTheEndChangesNothing();
    void aCertificateOutOfDateAsksToCheckTheClock_data();
    void aCertificateOutOfDateAsksToCheckTheClock();

private:
    // Declared before the harness, so the harness, which is pointed at this server, is also
    // destroyed first if cleanup() has not run.
    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<AppHarness> harness;
    FakeHost host;
};

void TestRecordSubmission::init() {
    server = std::make_unique<ServiceServer>();
    QVERIFY(server->isListening());
    // The "0" in this answer is the line that closes the console lists of the accepted rows.
    server->on(paths::notice).body = R"({"respuesta":"0"})";
    // The app is not started: a submission is given the context and a host, and needs no screen.
    harness = std::make_unique<AppHarness>(AppHarness::Options{.start = false});
    harness->useServer(*server);
    // The host is a plain member that outlives the rows, so its steps and its counter are set back
    // here.
    host = FakeHost();
}

void TestRecordSubmission::cleanup() {
    harness.reset();
    server.reset();
}

// One row per mode and answer: the screen's steps in order, the console lines (the notice
// request's own line comes last when it is started) and what becomes of the photo file.
void TestRecordSubmission::answers_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("notice");
    QTest::addColumn<bool>("photoKept");

    const QString fileName = photo::kFileName;
    // The screen goes back to its start after the message and drops the photo last. On the console
    // the photo's file name stands between the answer's line and the notice's.
    QTest::newRow("Completo, accepted")
        << "1" << 200 << QByteArray("1")
        << QStringList{"loading", "hide", kSuccess, "inicio", "drop"}
        << QStringList{"Respuesta:1", fileName, "0"} << true << false;
    // An answer other than "1" is shown to the user as it came. The screen's steps and the loss of
    // the photo file stay the same, but no notice request follows.
    QTest::newRow("Completo, refused")
        << "1" << 200 << QByteArray("Ya registraste tu Entrada")
        << QStringList{"loading", "hide", "message:Ya registraste tu Entrada", "inicio", "drop"}
        << QStringList{"Respuesta:Ya registraste tu Entrada", fileName} << false << false;
    // The same steps as Completo, but without the "Respuesta:" line.
    QTest::newRow("SinUbicacion, accepted")
        << "3" << 200 << QByteArray("1")
        << QStringList{"loading", "hide", kSuccess, "inicio", "drop"} << QStringList{fileName, "0"}
        << true << false;
    // Neither returns to the start nor drops a photo, so a file that happens to exist is left
    // where it is.
    QTest::newRow("SinFoto, accepted")
        << "2" << 200 << QByteArray("1") << QStringList{"loading", "hide", kSuccess}
        << QStringList{"Response status: 200", "Response body: 1", "0"} << true << true;
    // The body of a 500 is shown just as that of a 200 would be.
    QTest::newRow("SinFoto, status not examined")
        << "2" << 500 << QByteArray("fuera de horario")
        << QStringList{"loading", "hide", "message:fuera de horario"}
        << QStringList{"Response status: 500", "Response body: fuera de horario"} << false << true;
    // Differs from SinFoto in its steps: the message comes without a "hide" before it.
    QTest::newRow("SinNada, accepted")
        << "4" << 200 << QByteArray("1") << QStringList{"loading", kSuccess}
        << QStringList{"Response status: 200", "Response body: 1", "0"} << true << true;
}

void TestRecordSubmission::answers() {
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, lines);
    QFETCH(bool, notice);
    QFETCH(bool, photoKept);

    // forCode() returns a pointer that is dereferenced unchecked, so a new row has to use a code
    // it knows.
    const RegistrationMode& mode = *RegistrationMode::forCode(code);
    // A reference to the server's own entry for the path, so the two assignments below set what it
    // will send. They have to be made before the record goes out.
    TestHttpServer::Response& response = server->on(paths::uploadMedia);
    response.status = status;
    response.body = body;
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Saved in the modes without a photo as well: their rows expect the file to be there
    // afterwards, which shows that they leave it alone.
    const photo::SavedPhoto saved = photo::saveUiImageAsFile(picture, harness->tempPath());
    QVERIFY(saved.ok());
    const RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"),
                            QStringLiteral("7"), code};

    RecordSubmission submission(harness->context(), mode, host, nullptr);
    // An uploader exists exactly in the modes that send a photo.
    QCOMPARE(submission.uploader() != nullptr, mode.photo);
    if (mode.photo)
        submission.subir_imagen(QStringLiteral("Entrada"), record, saved.path);
    else
        submission.subir_registro(QStringLiteral("Entrada"), record);
    // The event loop has not run since the call, so an answer cannot have been handled yet.
    QCOMPARE(host.calls, QStringList{"loading"}); // at once, before any answer

    // Once the stack has been asked about, the steps must be complete: the next line compares them
    // without waiting.
    QTRY_COMPARE(host.onStackChecks, 1);
    QCOMPARE(host.calls, calls);
    // The notice request's answer writes its line last.
    QTRY_COMPARE(harness->consoleLines, lines);
    // One request exactly, so a record is not sent twice.
    QCOMPARE(server->requestsTo(paths::uploadMedia).size(), 1);
    QCOMPARE(server->requestsTo(paths::notice).size(), notice ? 1 : 0);
    QCOMPARE(QFile::exists(saved.path), photoKept);
}

// A request that got no answer: once the record has gone out whole the service may have stored
// it, and the message says so under the failure's own text; a record that never left is a plain
// failure.
void TestRecordSubmission::failures_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<TestHttpServer::Response::Mode>("mode");
    QTest::addColumn<QString>("text"); // the message before any note; empty: the description
    QTest::addColumn<bool>("mayBeStored");

    using Mode = TestHttpServer::Response::Mode;
    const QString timeout = QStringLiteral("Connection Timeout");
    const QString error = QStringLiteral("Http Connection Error");
    // In the rows where the server is reached, it has read the record before it stays silent or
    // closes, so the note is expected. SinFoto has one fixed text for a time-out and another for
    // the remaining failures.
    QTest::newRow("SinFoto, no answer in time")
        << "2" << true << Mode::NeverAnswer << timeout << true;
    QTest::newRow("SinFoto, closed after the record")
        << "2" << true << Mode::CloseImmediately << error << true;
    QTest::newRow("SinFoto, answer cut off") << "2" << true << Mode::CloseMidway << error << true;
    // The mode plays no part in the refused rows, as no connection comes about.
    QTest::newRow("SinFoto, connection refused") << "2" << false << Mode::Answer << error << false;
    QTest::newRow("SinNada, no answer in time")
        << "4" << true << Mode::NeverAnswer << timeout << true;
    // The empty text leaves the wording open: the test then asks for one line that is not empty.
    QTest::newRow("SinNada, connection refused") << "4" << false << Mode::Answer << "" << false;
    QTest::newRow("Completo, closed after the record")
        << "1" << true << Mode::CloseImmediately << "" << true;
    QTest::newRow("Completo, connection refused") << "1" << false << Mode::Answer << "" << false;
}

void TestRecordSubmission::failures() {
    QFETCH(QString, code);
    QFETCH(bool, reachable);
    QFETCH(TestHttpServer::Response::Mode, mode);
    QFETCH(QString, text);
    QFETCH(bool, mayBeStored);

    server->on(paths::uploadMedia).mode = mode;
    // Changed after useServer() in init() and before the submission exists, so the record meets a
    // refused connection and cannot have been stored.
    if (!reachable)
        harness->config.httpsPort = TestHttpServer::refusedPort();
    // Ends the rows without an answer well within the five seconds QTRY_COMPARE waits.
    harness->context().client.setTimeout(std::chrono::milliseconds(300));
    const RegistrationMode& registrationMode = *RegistrationMode::forCode(code);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const photo::SavedPhoto saved = photo::saveUiImageAsFile(picture, harness->tempPath());
    QVERIFY(saved.ok());
    const RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"),
                            QStringLiteral("7"), code};
    RecordSubmission submission(harness->context(), registrationMode, host, nullptr);
    if (registrationMode.photo)
        submission.subir_imagen(QStringLiteral("Entrada"), record, saved.path);
    else
        submission.subir_registro(QStringLiteral("Entrada"), record);

    // A failure asks about the stack once, just as an answer does.
    QTRY_COMPARE(host.onStackChecks, 1);
    // A reached server has the record although it gave no proper answer, which is why the note is
    // due; a refused one has nothing.
    QCOMPARE(server->requestsTo(paths::uploadMedia).size(), reachable ? 1 : 0);
    // The steps differ from mode to mode, so the messages are picked out, and there must be
    // exactly one.
    QStringList messages = host.calls.filter(QRegularExpression(QStringLiteral("^message:")));
    QCOMPARE(messages.size(), 1);
    // Drops the eight characters of "message:", so "message:Connection Timeout" becomes
    // "Connection Timeout".
    QString message = messages.first().mid(int(qstrlen("message:")));
    // Comparing with the flag checks both sides: the note is there when the record may be stored
    // and absent when it is not.
    QCOMPARE(message.endsWith(kMayBeStored), mayBeStored);
    // Removes the note, leaving for instance "Http Connection Error"; chop(0) leaves a message
    // without one as it is.
    message.chop(mayBeStored ? kMayBeStored.size() : 0);
    if (!text.isEmpty())
        QCOMPARE(message, text);
    // With the note gone, a line break left over would mean a second text under the failure.
    QVERIFY(!message.isEmpty() && !message.contains(QLatin1Char('\n')));
    // The console has the failure alone.
    QVERIFY(!harness->consoleLines.join(QLatin1Char('\n')).contains(QStringLiteral("Historia")));
    // The notice follows a record the service has accepted, and a record that may be stored does
    // not count as one.
    QVERIFY(server->requestsTo(paths::notice).isEmpty());
}

// The screen has left the stack before the answer: nothing of it reaches the screen, and the
// photo file stays for the screen's own clean-up.
void TestRecordSubmission::anAnswerAfterTheEndChangesNothing() {
    // One mode that sends with subir_imagen() and one that sends with subir_registro(). init()
    // runs once for both passes, so the host is renewed inside the loop.
    for (const char* code : {"1", "2"}) {
        host = FakeHost();
        const RegistrationMode& mode = *RegistrationMode::forCode(QString::fromLatin1(code));
        server->on(paths::uploadMedia).body = "1";
        // The server keeps the first pass's request, so the count is taken relative to this: 0
        // grows to 1, then 1 to 2.
        const int before = server->requestsTo(paths::uploadMedia).size();
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const photo::SavedPhoto saved = photo::saveUiImageAsFile(picture, harness->tempPath());
        RecordSubmission submission(harness->context(), mode, host, nullptr);
        const RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"),
                                QStringLiteral("7"), mode.code};
        if (mode.photo)
            submission.subir_imagen(QStringLiteral("Salida"), record, saved.path);
        else
            submission.subir_registro(QStringLiteral("Salida"), record);
        // Changed after the send and before the event loop runs, so "loading" still reached the
        // screen while the answer finds it gone.
        host.onStack = false;
        // The question about the stack is the one sign that the answer has come, as it must leave
        // the steps and the console untouched.
        QTRY_COMPARE(host.onStackChecks, 1);
        QCOMPARE(server->requestsTo(paths::uploadMedia).size(), before + 1);
        // The answer was "1", which on a live screen would have brought the success message,
        // console lines and the notice request.
        QCOMPARE(host.calls, QStringList{"loading"});
        QVERIFY(harness->consoleLines.isEmpty());
        // In Completo an answer taken by a live screen removes this file, so its presence shows
        // that the clean-up was skipped as well.
        QVERIFY(QFile::exists(saved.path));
        QVERIFY(server->requestsTo(paths::notice).isEmpty());
    }
}

// A certificate whose dates do not hold names itself in the message of every mode that writes
// its own, and asks to check the computer's clock; SinFoto keeps its fixed text. Nothing reaches
// the service.
void TestRecordSubmission::aCertificateOutOfDateAsksToCheckTheClock_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<TestHttpServer::Validity>("validity");
    QTest::addColumn<QString>("message");
    const QString expired = QStringLiteral("El certificado de 127.0.0.1 está vencido. Revise la "
                                           "fecha y la hora del equipo.");
    QTest::newRow("Completo, expired") << "1" << TestHttpServer::Validity::Expired << expired;
    QTest::newRow("SinUbicacion, not yet valid")
        << "3" << TestHttpServer::Validity::NotYetValid
        << QStringLiteral("El certificado de 127.0.0.1 todavía no es válido. Revise la fecha y "
                          "la hora del equipo.");
    QTest::newRow("SinNada, expired") << "4" << TestHttpServer::Validity::Expired << expired;
    QTest::newRow("SinFoto, expired: its fixed text")
        << "2" << TestHttpServer::Validity::Expired << QStringLiteral("Http Connection Error");
}

void TestRecordSubmission::aCertificateOutOfDateAsksToCheckTheClock() {
    QFETCH(QString, code);
    QFETCH(TestHttpServer::Validity, validity);
    QFETCH(QString, message);
    const TestTlsMaterial tls =
        TestHttpServer::makeTlsMaterial("IP:127.0.0.1", QStringLiteral("Autoridad"), validity);
    QVERIFY2(tls.isValid(), qPrintable(tls.error));
    TestHttpServer dated;
    QVERIFY(dated.listenTls(tls.certificate, tls.key));
    // Points the client at this server instead of the one from init(), before the context is first
    // used.
    harness->config.httpsPort = dated.port();
    // The client is given the authority that signed the certificate, so the dates are what is left
    // to object to. Without it, the failure could be about an unknown authority instead.
    harness->config.extraCertificates = tls.caCertificate.toPem();

    const RegistrationMode& mode = *RegistrationMode::forCode(code);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const photo::SavedPhoto saved = photo::saveUiImageAsFile(picture, harness->tempPath());
    QVERIFY(saved.ok());
    const RecordData record{QStringLiteral("42"), std::nullopt, QStringLiteral("1"),
                            QStringLiteral("7"), code};
    RecordSubmission submission(harness->context(), mode, host, nullptr);
    if (mode.photo)
        submission.subir_imagen(QStringLiteral("Entrada"), record, saved.path);
    else
        submission.subir_registro(QStringLiteral("Entrada"), record);
    // Allows up to 20 seconds in place of the usual five, and goes on as soon as the failure has
    // arrived.
    QTRY_COMPARE_WITH_TIMEOUT(host.onStackChecks, 1, 20000);
    // Looks for the message among the steps, since the others vary with the mode; if it is not
    // there, the steps are printed with "|" between them.
    QVERIFY2(host.calls.contains(QStringLiteral("message:") + message),
             qPrintable(host.calls.join(QLatin1Char('|'))));
    // The certificate is refused during the handshake, before the HTTP request is sent, so the
    // record has not left the client.
    QVERIFY(dated.requests().isEmpty());
}

QTEST_MAIN(TestRecordSubmission)
#include "tst_record_submission.moc"
