// A registration from the tap to the message: the capture, the confirmation, the record on the
// wire in each mode, the answers and failures with their messages and console lines, the photo
// file's life, the notice above the success message, and screens that go away mid-way.

#include "core/image_loader.h"
#include "core/service_client.h"
#include "form_fields.h"
#include "registration/avisero.h"
#include "registration/camera_box.h"
#include "registration/held_photo.h"
#include "registration/image_button.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "ui/app_context.h"
#include "ui/app_lifecycle.h"
#include "ui/dialog_overlay.h"
#include "widget_lookup.h"

#include <memory>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>

using namespace registration_test;

namespace {
const QString kUsuario = QStringLiteral("ana pérez&=1");

QImage pngImage(const QByteArray& bytes) {
    return QImage::fromData(bytes, "PNG");
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An encoded capture in one plain colour.
QByteArray plainCapture(const QSize& size, const QColor& colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the window system delivers for a double click: press, release, press, double click,
// release, with no turn of the event loop in between.
void doubleClick(QWidget* widget) {
    QTest::mousePress(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
    QTest::mousePress(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

// `lines` appear in `console` in this order, others between them.
bool inOrder(const QStringList& console, const QStringList& lines) {
    qsizetype at = 0;
    for (const QString& line : lines) {
        at = console.indexOf(line, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}
} // namespace

class TestSubmission : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void theRecordOnTheWire_data();
    void theRecordOnTheWire();
    void answers_data();
    void answers();
    void theNoticeOpensAboveTheSuccessMessage_data();
    void theNoticeOpensAboveTheSuccessMessage();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
    void twoCapturesTheFirstCancelled();
    void captureFailures_data();
    void captureFailures();
    void theMessageRemovesALeftoverOverlayLater_data();
    void theMessageRemovesALeftoverOverlayLater();
    void aSecondTapNeverReachesTheButtons_data();
    void aSecondTapNeverReachesTheButtons();
    void aScreenGoneBeforeTheAnswerShowsNothing_data();
    void aScreenGoneBeforeTheAnswerShowsNothing();
    void aScreenGoneDuringTheCaptureShowsNothing();
    void thePhotoGoesWithItsScreen();
    void aLateCleanUpLeavesTheNextScreensPhoto();
    void aDroppedUploadIsReceivedOnce_data();
    void aDroppedUploadIsReceivedOnce();
    void closingWaitsForTheRecord_data();
    void closingWaitsForTheRecord();

private:
    // Opens the mode's screen on a fresh harness and server and waits until a tap can work:
    // the first position in the location modes, an opened camera in the photo modes.
    RegistrationScreen* open(const QString& route);
    // The photo files in the app's temporary folder, one per capture still on disk.
    QStringList photoFiles() const {
        QStringList paths;
        const QDir folder(harness->tempPath());
        for (const QString& name : folder.entryList({QStringLiteral("captura*")}, QDir::Files))
            paths << folder.filePath(name);
        paths.sort();
        return paths;
    }
    // Photo modes: waits for the first camera listed and opens it as the next redraw would, so
    // that the controller a test scripts is the one the tap uses.
    bool settleCamera();
    // Waits for the confirmation and presses one of its buttons.
    void answerConfirmation(int button);
    // Waits for the message dialog and returns it.
    ModalDialog* waitForMessage();
    // Sends a request of the test's own through the screen's client and waits for its answer,
    // sent `delayMs` after it arrives. Whatever the screen had sent before reaches the server
    // first, so a request missing by then was never sent.
    bool laterRequestAnswered(int delayMs = 0);

    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<AppHarness> harness;
    RegistrationScreen* screen = nullptr;
};

void TestSubmission::cleanup() {
    screen = nullptr;
    harness.reset();
    server.reset();
}

bool TestSubmission::laterRequestAnswered(int delayMs) {
    const QString probe = QStringLiteral("/probe");
    server->on(probe).delayMs = delayMs;
    auto answered = std::make_shared<bool>(false);
    harness->context().client.postForm(probe, {}, Timing::Untimed, this,
                                       [answered](HttpResult) { *answered = true; });
    return QTest::qWaitFor([answered] { return *answered; }, 10000);
}

RegistrationScreen* TestSubmission::open(const QString& route) {
    server = std::make_unique<ServiceServer>();
    server->on(paths::uploadMedia).body = "1";
    server->on(paths::notice).body = R"({"respuesta":"0"})";
    harness = harnessFor(route, {{keys::usuario, kUsuario},
                                 {keys::sucursal, QStringLiteral("7")},
                                 {keys::nsucursal, QStringLiteral("Centro")}});
    harness->useServer(*server);
    screen = openRoute(*harness, route);
    if (!screen)
        return nullptr;
    if (!QTest::qWaitFor(
            [this] { return screen->findChild<RegistrationView*>("readyView") != nullptr; }))
        return nullptr;
    if (screen->mode().location && !QTest::qWaitFor([this] { return screen->state().hasPosition; }))
        return nullptr;
    if (screen->mode().photo && !settleCamera())
        return nullptr;
    return screen;
}

bool TestSubmission::settleCamera() {
    if (!QTest::qWaitFor([this] { return screen->state().cameraId.has_value(); }))
        return false;
    auto* preview =
        qobject_cast<FakeCameraPreview*>(childNamed<CameraPreview>(screen, "cameraPreview"));
    // A changed identifier reopens the camera with a new controller.
    const bool reopens = preview->cameraId != *screen->state().cameraId;
    const QPointer<FakeCameraController> before = preview->controller;
    preview->setCameraId(*screen->state().cameraId);
    return QTest::qWaitFor([this, preview, reopens, before] {
        return preview->controller && (!reopens || preview->controller != before) &&
               screen->state().macOSController == preview->controller;
    });
}

void TestSubmission::answerConfirmation(int button) {
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    QVERIFY(!harness->overlay().isShowing());
    QTest::mouseClick(topDialog(harness->navigator())->button(button), Qt::LeftButton);
}

ModalDialog* TestSubmission::waitForMessage() {
    const bool shown =
        QTest::qWaitFor([this] { return isMessage(topDialog(harness->navigator())); }, 5000);
    return shown ? topDialog(harness->navigator()) : nullptr;
}

// ---------------------------------------------------------------------------------------------

void TestSubmission::theRecordOnTheWire_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("position"); // a position has arrived before the record is sent
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<bool>("multipart");

    QTest::newRow("Completo") << "/completo" << true << "19.4326"
                              << "-99.1332" << true;
    QTest::newRow("Completo, no position yet") << "/completo" << false << ""
                                               << "" << true;
    QTest::newRow("SinFoto") << "/sinfoto" << true << "19.4326"
                             << "-99.1332" << false;
    QTest::newRow("SinFoto, no position yet") << "/sinfoto" << false << "null"
                                              << "null" << false;
    QTest::newRow("SinUbicacion") << "/sinubicacion" << false << ""
                                  << "" << true;
    QTest::newRow("SinNada") << "/sinnada" << false << ""
                             << "" << false;
}

void TestSubmission::theRecordOnTheWire() {
    QFETCH(QString, route);
    QFETCH(bool, position);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(bool, multipart);

    const bool locationMode =
        route == QLatin1String("/completo") || route == QLatin1String("/sinfoto");
    if (locationMode && !position) {
        // No position ever arrives: the buttons stay hidden, so the tap's handler runs as the
        // button would run it.
        server = std::make_unique<ServiceServer>();
        server->on(paths::uploadMedia).body = "1";
        harness = harnessFor(route, {{keys::usuario, kUsuario},
                                     {keys::sucursal, QStringLiteral("7")},
                                     {keys::nsucursal, QStringLiteral("Centro")}});
        harness->geolocation.autoPosition.reset();
        harness->useServer(*server);
        screen = openRoute(*harness, route);
        QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
        if (route == QLatin1String("/completo"))
            QTRY_VERIFY(screen->state().macOSController);
        QVERIFY(!screen->state().position);
    } else {
        QVERIFY(open(route));
    }

    // The photo file as it is on disk when the request arrives, before the answer deletes it.
    QByteArray fileAtArrival;
    bool fileExisted = false;
    connect(server.get(), &TestHttpServer::requestReceived, this,
            [&](const RecordedRequest& request) {
                if (request.pathWithoutQuery() == paths::uploadMedia.toUtf8()) {
                    fileExisted = photoFiles().size() == 1;
                    fileAtArrival = readFile(photoFiles().value(0));
                }
            });

    if (locationMode && !position)
        childNamed<ImageButton>(screen, "exitButton")->click(); // hidden until a position comes
    else
        QTest::mouseClick(childNamed<ImageButton>(screen, "exitButton"), Qt::LeftButton);
    answerConfirmation(0);
    ModalDialog* message = waitForMessage();
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("Tu Salida se registró correctamente"));

    const QList<RecordedRequest> sent = server->requestsTo(paths::uploadMedia);
    QCOMPARE(sent.size(), 1);
    const RecordedRequest& request = sent.first();
    QCOMPARE(request.method, QByteArray("POST"));
    const FormFields expected{{QStringLiteral("value1"), kUsuario},
                              {QStringLiteral("value2"), latitude},
                              {QStringLiteral("value3"), longitude},
                              {QStringLiteral("value4"), QStringLiteral("2")},
                              {QStringLiteral("value5"), QString()},
                              {QStringLiteral("value6"), QStringLiteral("7")},
                              {QStringLiteral("value7"), mode_routes::codeOf(route)}};

    if (!multipart) {
        QVERIFY(request.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        // Byte for byte: the fields in order, percent-encoded from UTF-8.
        QCOMPARE(request.body, encodeForm(expected));
        QCOMPARE(parseForm(request.body), expected);
        return;
    }

    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
    bool ok = false;
    const QList<MultipartPart> parts = TestHttpServer::parseMultipart(request, &ok);
    QVERIFY(ok);
    QCOMPARE(parts.size(), 8);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(QString::fromUtf8(parts[i].name), expected[i].first);
        QCOMPARE(QString::fromUtf8(parts[i].data), expected[i].second);
        QVERIFY(parts[i].filename.isEmpty());
    }
    const MultipartPart& file = parts[7];
    QCOMPARE(file.name, QByteArray("file"));
    QCOMPARE(file.filename, QByteArray("captura.png"));
    QCOMPARE(file.contentType, QByteArray("application/octet-stream"));
    QVERIFY(fileExisted);
    QCOMPARE(file.data, fileAtArrival);
    // The 1920 × 1080 capture leaves the app 400 wide.
    QCOMPARE(pngImage(file.data).size(), QSize(400, 225));
    // Deleted after the answer; the box is back on the live camera.
    QVERIFY(photoFiles().isEmpty());
    QVERIFY(screen->state().heldPhoto.isEmpty());
    QVERIFY(childNamed<CameraPreview>(screen, "cameraPreview")->isVisible());
}

// ---------------------------------------------------------------------------------------------

namespace {
enum class Answer { Body, Timeout, Refused };
}
Q_DECLARE_METATYPE(Answer)

void TestSubmission::answers_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // "~text": the message contains text
    QTest::addColumn<QStringList>("console");
    QTest::addColumn<bool>("noticeRequested"); // the notice request is made
    QTest::addColumn<bool>("startsAgain");     // photo modes: inicio runs again

    const QByteArray text = "text/html; charset=UTF-8";
    const QByteArray json = "application/json; charset=utf-8";
    const QString ok = QStringLiteral("Tu Entrada se registró correctamente");
    const QString status500 = QStringLiteral("El servicio respondió con el estado 500");
    const QString refused = QStringLiteral("~Connection refused");
    // No answer came after the record went out: the service may have stored it.
    const QString timeout = QStringLiteral("Connection Timeout\nPuede que el registro se haya "
                                           "guardado: revise Historia antes de intentarlo de "
                                           "nuevo.");
    const QString file = QStringLiteral("captura.png");
    auto lines = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* line : list)
            out << QString::fromUtf8(line);
        return out;
    };

    // Multipart modes: the answer's text; a status outside 200-299 or no connection is a
    // failure that deletes the photo and does not start the screen again.
    QTest::newRow("Completo 1") << "/completo" << Answer::Body << 200 << text << QByteArray("1")
                                << ok << QStringList{"Respuesta:1", file} << true << true;
    QTest::newRow("Completo 1 with newline")
        << "/completo" << Answer::Body << 200 << text << QByteArray("1\n")
        << "1\n"
        // The console shows the line break as an escape: it starts no line of its own.
        << QStringList{"Respuesta:1\\n", file} << false << true;
    QTest::newRow("Completo message")
        << "/completo" << Answer::Body << 200 << text << QByteArray("Empleado no encontrado")
        << "Empleado no encontrado" << QStringList{"Respuesta:Empleado no encontrado", file}
        << false << true;
    QTest::newRow("Completo JSON number 1")
        << "/completo" << Answer::Body << 200 << json << QByteArray("1") << ok
        << QStringList{"Respuesta:1", file} << true << true;
    QTest::newRow("Completo status 500")
        << "/completo" << Answer::Body << 500 << text << QByteArray("1") << status500
        << QStringList{status500} << false << false;
    QTest::newRow("Completo refused") << "/completo" << Answer::Refused << 0 << text << QByteArray()
                                      << refused << QStringList{} << false << false;
    QTest::newRow("SinUbicacion 1") << "/sinubicacion" << Answer::Body << 200 << text
                                    << QByteArray("1") << ok << QStringList{file} << true << true;
    QTest::newRow("SinUbicacion JSON number 1")
        << "/sinubicacion" << Answer::Body << 200 << json << QByteArray("1") << ok
        << QStringList{file} << true << true;
    QTest::newRow("SinUbicacion status 500")
        << "/sinubicacion" << Answer::Body << 500 << text << QByteArray("Error") << status500
        << QStringList{status500} << false << false;
    QTest::newRow("SinUbicacion refused")
        << "/sinubicacion" << Answer::Refused << 0 << text << QByteArray() << refused
        << QStringList{} << false << false;

    // Form modes: the status is not examined; the body decoded by its charset is the answer.
    QTest::newRow("SinFoto 1") << "/sinfoto" << Answer::Body << 200 << text << QByteArray("1") << ok
                               << lines({"Response status: 200", "Response body: 1"}) << true
                               << false;
    QTest::newRow("SinFoto 1 with newline")
        << "/sinfoto" << Answer::Body << 200 << text << QByteArray("1\n") << "1\n"
        << lines({"Response status: 200", "Response body: 1\\n"}) << false << false;
    QTest::newRow("SinFoto message in Latin-1")
        << "/sinfoto" << Answer::Body << 200 << QByteArray("text/html")
        << QByteArray("Tipo de registro no v\xe1lido") << "Tipo de registro no válido"
        << lines({"Response status: 200", "Response body: Tipo de registro no válido"}) << false
        << false;
    QTest::newRow("SinFoto status 500")
        << "/sinfoto" << Answer::Body << 500 << text << QByteArray("Error interno")
        << "Error interno" << lines({"Response status: 500", "Response body: Error interno"})
        << false << false;
    QTest::newRow("SinFoto time-out")
        << "/sinfoto" << Answer::Timeout << 0 << text << QByteArray() << timeout
        << lines({"Connection Timeout", "El servidor 127.0.0.1 no respondió a tiempo."}) << false
        << false;
    QTest::newRow("SinFoto refused")
        << "/sinfoto" << Answer::Refused << 0 << text << QByteArray() << "Http Connection Error"
        << lines({"Http Connection Error",
                  "No se pudo conectar con el servidor 127.0.0.1: Connection refused."})
        << false << false;
    QTest::newRow("SinFoto undecodable")
        << "/sinfoto" << Answer::Body << 200 << text << QByteArray("\xff\xfe")
        << "Http Connection Error" << lines({"Http Connection Error"}) << false << false;
    QTest::newRow("SinNada 1") << "/sinnada" << Answer::Body << 200 << text << QByteArray("1") << ok
                               << lines({"Response status: 200", "Response body: 1"}) << true
                               << false;
    QTest::newRow("SinNada status 500")
        << "/sinnada" << Answer::Body << 500 << text << QByteArray("Error interno")
        << "Error interno" << lines({"Response status: 500", "Response body: Error interno"})
        << false << false;
    QTest::newRow("SinNada time-out")
        << "/sinnada" << Answer::Timeout << 0 << text << QByteArray() << timeout
        << lines({"Connection Timeout", "El servidor 127.0.0.1 no respondió a tiempo."}) << false
        << false;
    QTest::newRow("SinNada refused")
        << "/sinnada" << Answer::Refused << 0 << text << QByteArray()
        << "No se pudo conectar con el servidor 127.0.0.1: Connection refused."
        << lines({"Http Connection Error",
                  "No se pudo conectar con el servidor 127.0.0.1: Connection refused."})
        << false << false;
    QTest::newRow("SinNada undecodable")
        << "/sinnada" << Answer::Body << 200 << text << QByteArray("\xff\xfe")
        << "~juego de caracteres" << lines({"Http Connection Error"}) << false << false;
}

void TestSubmission::answers() {
    QFETCH(QString, route);
    QFETCH(Answer, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(QStringList, console);
    QFETCH(bool, noticeRequested);
    QFETCH(bool, startsAgain);

    QVERIFY(open(route));
    const bool photoMode = screen->mode().photo;
    TestHttpServer::Response& response = server->on(paths::uploadMedia);
    response.status = status;
    response.reason = status == 200 ? "OK" : "Internal Server Error";
    response.headers = {{"Content-Type", contentType}};
    response.body = body;
    if (answer == Answer::Timeout) {
        response.mode = TestHttpServer::Response::NeverAnswer;
        harness->context().client.setTimeout(std::chrono::milliseconds(300));
    }
    if (answer == Answer::Refused)
        server->close();

    const int listCalls = harness->camera.listCalls;
    const qsizetype consoleBefore = harness->consoleLines.size();
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(0);
    ModalDialog* shown = waitForMessage();
    QVERIFY(shown);
    if (message.startsWith(QLatin1Char('~')))
        QVERIFY2(shown->text().contains(message.mid(1), Qt::CaseInsensitive),
                 qPrintable(shown->text()));
    else
        QCOMPARE(shown->text(), message);
    QVERIFY(!harness->overlay().isShowing());

    const QStringList written = harness->consoleLines.mid(consoleBefore);
    QVERIFY2(inOrder(written, console), qPrintable(written.join(QLatin1Char('|'))));
    if (photoMode && !startsAgain) // the failure itself is written
        QVERIFY(written.contains(shown->text()));

    if (noticeRequested) {
        QTRY_COMPARE(server->requestsTo(paths::notice).size(), 1);
        QCOMPARE(parseForm(server->requestsTo(paths::notice).first().body),
                 (FormFields{{QStringLiteral("usuario"), kUsuario},
                             {QStringLiteral("es"), QStringLiteral("1")}}));
    } else {
        QVERIFY(laterRequestAnswered());
        if (answer != Answer::Refused)
            QCOMPARE(server->requestsTo(paths::notice).size(), 0);
    }

    if (photoMode) {
        // After an answer or a failure alike, no photo file and no held photo are left.
        QVERIFY(photoFiles().isEmpty());
        QVERIFY(screen->state().heldPhoto.isEmpty());
        QVERIFY(childNamed<CameraPreview>(screen, "cameraPreview")->isVisible());
        if (startsAgain)
            QTRY_VERIFY(harness->camera.listCalls > listCalls);
        else
            QCOMPARE(harness->camera.listCalls, listCalls);
    }
    // The message waits for its button; nothing else is on top of it.
    QTest::mouseClick(shown->button(0), Qt::LeftButton);
    QTRY_VERIFY(!harness->navigator().contains(shown));
    QCOMPARE(harness->navigator().top(), screen);
}

// ---------------------------------------------------------------------------------------------

void TestSubmission::theNoticeOpensAboveTheSuccessMessage_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("Completo") << "/completo";
    QTest::newRow("SinNada") << "/sinnada";
}

void TestSubmission::theNoticeOpensAboveTheSuccessMessage() {
    QFETCH(QString, route);
    QVERIFY(open(route));
    server->on(paths::notice).body =
        R"({"respuesta":"1","coltit":"#FFFFFF","fondotit":"#1E88E5","titulo":"Aviso",)"
        R"("mensaje":"<p>Hola</p>"})";
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(0);

    Navigator& nav = harness->navigator();
    QTRY_VERIFY(qobject_cast<Avisero*>(nav.top()));
    QPointer<Avisero> noticeScreen = qobject_cast<Avisero*>(nav.top());
    QCOMPARE(noticeScreen->notice().titulo, QStringLiteral("Aviso"));
    ModalDialog* success = qobject_cast<ModalDialog*>(nav.at(nav.depth() - 2));
    QVERIFY(isMessage(success));
    QCOMPARE(success->text(), QStringLiteral("Tu Entrada se registró correctamente"));

    QTest::mouseClick(childNamed<QPushButton>(noticeScreen, "noticeCloseButton"), Qt::LeftButton);
    QTRY_VERIFY(noticeScreen.isNull());
    // The success message is still there, waiting for its "Aceptar".
    QCOMPARE(topDialog(nav), success);
    QVERIFY(success->isVisible());
    QTest::mouseClick(success->button(0), Qt::LeftButton);
    QTRY_COMPARE(nav.top(), screen);
}

// ---------------------------------------------------------------------------------------------

void TestSubmission::cancelSendsNothing_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("Completo") << "/completo";
    QTest::newRow("SinFoto") << "/sinfoto";
    QTest::newRow("SinUbicacion") << "/sinubicacion";
    QTest::newRow("SinNada") << "/sinnada";
}

void TestSubmission::cancelSendsNothing() {
    QFETCH(QString, route);
    QVERIFY(open(route));
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    QCOMPARE(topDialog(harness->navigator())->text(),
             QStringLiteral("Realmente quieres registrar tu Entrada"));
    QCOMPARE(topDialog(harness->navigator())->button(0)->text(), QStringLiteral("Aceptar"));
    QCOMPARE(topDialog(harness->navigator())->button(1)->text(), QStringLiteral("Cancelar"));
    if (screen->mode().photo) {
        // The box shows the photo while the confirmation waits.
        QCOMPARE(photoFiles(), QStringList{screen->state().heldPhoto});
        HeldPhoto* view = childNamed<HeldPhoto>(screen, "heldPhotoArea");
        QTRY_COMPARE(view->state(), HeldPhoto::State::Showing);
        QCOMPARE(view->image().size(), QSize(400, 225));
        QVERIFY(!childNamed<CameraPreview>(screen, "cameraPreview")->isVisible());
    }
    // A click outside the dialog does not close it.
    QTest::mouseClick(harness->navigator().activeLayer(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(isConfirmation(topDialog(harness->navigator())));

    const QString held = screen->state().heldPhoto;
    answerConfirmation(1);
    QTRY_COMPARE(harness->navigator().top(), screen);
    QVERIFY(laterRequestAnswered());
    QVERIFY(server->requestsTo(paths::uploadMedia).isEmpty());
    QVERIFY(!harness->overlay().isShowing());
    if (screen->mode().photo) {
        QCOMPARE(photoFiles(), QStringList{held}); // until the next capture replaces it
        QVERIFY(screen->state().heldPhoto.isEmpty());
        QVERIFY(childNamed<CameraPreview>(screen, "cameraPreview")->isVisible());
    }
}

void TestSubmission::twoCapturesTheFirstCancelled() {
    QVERIFY(open(QStringLiteral("/sinubicacion")));
    FakeCameraController* controller = harness->camera.controller();
    QVERIFY(controller);
    HeldPhoto* view = childNamed<HeldPhoto>(screen, "heldPhotoArea");

    controller->bytes = plainCapture(QSize(800, 600), Qt::red);
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    QTRY_COMPARE(view->state(), HeldPhoto::State::Showing);
    QCOMPARE(view->image().pixelColor(10, 10), QColor(Qt::red));
    answerConfirmation(1);
    QTRY_COMPARE(harness->navigator().top(), screen);

    controller->bytes = plainCapture(QSize(1000, 750), Qt::blue);
    QTest::mouseClick(childNamed<ImageButton>(screen, "exitButton"), Qt::LeftButton);
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    QTRY_COMPARE(view->state(), HeldPhoto::State::Showing);
    // The second photo, read from the rewritten file, not the first one again.
    QCOMPARE(view->image().size(), QSize(400, 300));
    QCOMPARE(view->image().pixelColor(10, 10), QColor(Qt::blue));
    // The second capture's file has taken the place of the first's.
    QCOMPARE(photoFiles(), QStringList{screen->state().heldPhoto});
    QCOMPARE(pngImage(readFile(photoFiles().value(0))).pixelColor(10, 10), QColor(Qt::blue));
}

void TestSubmission::captureFailures_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    const QString prefix = QStringLiteral("Error al tomar la foto: ");
    QTest::newRow("no camera opened yet")
        << "/completo"
        << "no camera" << prefix + QStringLiteral("No hay ninguna cámara abierta.");
    QTest::newRow("the camera fails")
        << "/sinubicacion"
        << "camera error" << prefix + QStringLiteral("dispositivo ocupado");
    QTest::newRow("no bytes") << "/sinubicacion"
                              << "no bytes"
                              << prefix + QStringLiteral("La cámara no entregó ninguna imagen.");
    QTest::newRow("undecodable bytes") << "/completo"
                                       << "undecodable" << QString();
    QTest::newRow("no temporary folder")
        << "/sinubicacion"
        << "no folder" << prefix + QStringLiteral("No hay una carpeta temporal disponible.");
    QTest::newRow("unwritable folder") << "/sinubicacion"
                                       << "unwritable" << QString();
}

void TestSubmission::captureFailures() {
    QFETCH(QString, route);
    QFETCH(QString, failure);
    QFETCH(QString, message);

    if (failure == QLatin1String("no camera")) {
        server = std::make_unique<ServiceServer>();
        harness = harnessFor(route);
        harness->camera.autoOpen = false;
        harness->useServer(*server);
        screen = openRoute(*harness, route);
        QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView") &&
                    screen->state().hasPosition);
        QVERIFY(!screen->state().macOSController);
    } else {
        QVERIFY(open(route));
        FakeCameraController* controller = harness->camera.controller();
        if (failure == QLatin1String("camera error"))
            controller->error = QStringLiteral("dispositivo ocupado");
        else if (failure == QLatin1String("no bytes"))
            controller->bytes.clear();
        else if (failure == QLatin1String("undecodable"))
            controller->bytes = "no es una imagen";
        else if (failure == QLatin1String("no folder"))
            harness->folder.path.clear();
        else if (failure == QLatin1String("unwritable"))
            harness->folder.path = harness->tempPath() + QStringLiteral("/no/existe");
    }

    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QVERIFY(harness->overlay().isShowing());
    ModalDialog* shown = waitForMessage();
    QVERIFY(shown);
    if (message.isEmpty()) // the decoder's or the file system's own words
        QVERIFY(shown->text().startsWith(QStringLiteral("Error al tomar la foto: ")) &&
                shown->text().size() > 24);
    else
        QCOMPARE(shown->text(), message);
    QVERIFY(!harness->overlay().isShowing());
    QVERIFY(screen->state().heldPhoto.isEmpty());
    QVERIFY(childNamed<CameraPreview>(screen, "cameraPreview")->isVisible());
    QVERIFY(laterRequestAnswered());
    QVERIFY(server->requestsTo(paths::uploadMedia).isEmpty());
    QVERIFY(!isConfirmation(topDialog(harness->navigator())));
}

// ---------------------------------------------------------------------------------------------

void TestSubmission::theMessageRemovesALeftoverOverlayLater_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("removed");
    QTest::newRow("SinFoto") << "/sinfoto" << true;
    QTest::newRow("SinNada") << "/sinnada" << true;
    QTest::newRow("SinUbicacion") << "/sinubicacion" << false;
}

void TestSubmission::theMessageRemovesALeftoverOverlayLater() {
    QFETCH(QString, route);
    QFETCH(bool, removed);
    QVERIFY(open(route));
    server->on(paths::uploadMedia).body = "Fuera de horario";
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(0);
    ModalDialog* shown = waitForMessage();
    QVERIFY(shown);

    // Something else puts the loading overlay up while the message waits.
    harness->overlay().showLoading();
    QSignalSpy redraws(screen, &RegistrationScreen::redrawn);
    shown->button(0)->click();
    QVERIFY(!harness->navigator().contains(shown));
    QVERIFY(harness->overlay().isShowing()); // not at once
    if (removed) {
        QTRY_VERIFY(!harness->overlay().isShowing());
        QVERIFY(redraws.size() >= 1);
    } else {
        // Answered well after the form modes' removal would have come.
        QVERIFY(laterRequestAnswered(600));
        QVERIFY(harness->overlay().isShowing());
        harness->overlay().dismissTop();
    }
}

void TestSubmission::aSecondTapNeverReachesTheButtons_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("Completo, double click") << "/completo" << false;
    QTest::newRow("Completo, Space twice") << "/completo" << true;
    QTest::newRow("SinUbicacion, double click") << "/sinubicacion" << false;
    QTest::newRow("SinFoto, Space twice") << "/sinfoto" << true;
    QTest::newRow("SinNada, double click") << "/sinnada" << false;
    QTest::newRow("SinNada, Space twice") << "/sinnada" << true;
}

void TestSubmission::aSecondTapNeverReachesTheButtons() {
    QFETCH(QString, route);
    QFETCH(bool, keyboard);
    QVERIFY(open(route));
    ImageButton* entryButton = childNamed<ImageButton>(screen, "entryButton");
    int taps = 0;
    connect(screen->findChild<RegistrationView*>("readyView"), &RegistrationView::entryClicked,
            this, [&taps] { ++taps; });
    if (keyboard) {
        entryButton->setFocus();
        QTest::keyClick(entryButton, Qt::Key_Space);
        QTest::keyClick(entryButton, Qt::Key_Space);
    } else {
        doubleClick(entryButton);
    }
    QCOMPARE(taps, 1);
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    // Answered after a second capture's wait before its picture would have ended.
    QVERIFY(laterRequestAnswered(600));
    QCOMPARE(dialogsTitled(harness->navigator(), kAppTitle).size(), 1);
    if (screen->mode().photo)
        QCOMPARE(harness->camera.controller()->pictures, 1);

    // The same while the upload runs: the overlay takes the second tap.
    server->on(paths::uploadMedia).delayMs = 300;
    answerConfirmation(0);
    QTRY_VERIFY(harness->overlay().isShowing());
    if (keyboard) {
        QTest::keyClick(entryButton, Qt::Key_Space);
    } else {
        doubleClick(entryButton);
    }
    QCOMPARE(taps, 1);
    QVERIFY(waitForMessage());
    QCOMPARE(server->requestsTo(paths::uploadMedia).size(), 1);
}

// ---------------------------------------------------------------------------------------------

void TestSubmission::aScreenGoneBeforeTheAnswerShowsNothing_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("neverAnswers");
    QTest::newRow("Completo, late answer") << "/completo" << false;
    QTest::newRow("SinFoto, late answer") << "/sinfoto" << false;
    QTest::newRow("SinUbicacion, never answered") << "/sinubicacion" << true;
    QTest::newRow("SinNada, late answer") << "/sinnada" << false;
}

void TestSubmission::aScreenGoneBeforeTheAnswerShowsNothing() {
    QFETCH(QString, route);
    QFETCH(bool, neverAnswers);
    QVERIFY(open(route));
    TestHttpServer::Response& response = server->on(paths::uploadMedia);
    response.delayMs = 300;
    if (neverAnswers)
        response.mode = TestHttpServer::Response::NeverAnswer;
    // A short time-out, so that the form modes' timer would fire too.
    harness->context().client.setTimeout(std::chrono::milliseconds(200));

    QPointer<RegistrationScreen> gone(screen);
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(0);
    QTRY_COMPARE(server->requestsTo(paths::uploadMedia).size(), 1);
    QVERIFY(harness->overlay().isShowing());

    harness->navigator().replaceRoute(QStringLiteral("/sinnada"));
    QTRY_VERIFY(gone.isNull());
    screen = nullptr;
    // The screen's overlay goes with it; the answer, when it comes, finds no one.
    QVERIFY(!harness->overlay().isShowing());
    // Answered after both the late answer and the time-out would have come.
    QVERIFY(laterRequestAnswered(600));
    QVERIFY(dialogsTitled(harness->navigator(), kAppTitle).isEmpty());
    QVERIFY(server->requestsTo(paths::notice).isEmpty());
    QVERIFY(!harness->overlay().isShowing());
}

void TestSubmission::aScreenGoneDuringTheCaptureShowsNothing() {
    QVERIFY(open(QStringLiteral("/completo")));
    QPointer<RegistrationScreen> gone(screen);
    QPointer<FakeCameraController> controller = harness->camera.controller();
    // The screen is replaced once the picture's preparation has ended on its worker thread,
    // and the result reaches the screen after it has left the stack but before its deletion:
    // the order the app's event loop takes when the preparation ends just after the screen
    // has been replaced. (QTest's waits delete first, so the order is made here.)
    bool replaced = false;
    connect(controller, &FakeCameraController::delivered, this, [this, &replaced] {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        harness->navigator().replaceRoute(QStringLiteral("/sinnada"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        replaced = true;
    });
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_VERIFY(replaced);
    QTRY_VERIFY(gone.isNull());
    screen = nullptr;
    QVERIFY(!harness->overlay().isShowing());
    QVERIFY(dialogsTitled(harness->navigator(), kAppTitle).isEmpty());
    QVERIFY(server->requestsTo(paths::uploadMedia).isEmpty());
    // The photo that the worker was preparing does not stay behind either.
    QTRY_VERIFY(photoFiles().isEmpty());
}

// After "Cancelar" the photo stays while its screen lives; it goes with the screen.
void TestSubmission::thePhotoGoesWithItsScreen() {
    QVERIFY(open(QStringLiteral("/completo")));
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(1);
    QTRY_COMPARE(harness->navigator().top(), screen);
    QCOMPARE(photoFiles().size(), 1);
    QPointer<RegistrationScreen> gone(screen);
    harness->navigator().replaceRoute(QStringLiteral("/sinnada"));
    screen = nullptr;
    QTRY_VERIFY(gone.isNull());
    QVERIFY(photoFiles().isEmpty());
}

// Each capture has a file of its own: the first screen's clean-up, run late (after the next
// screen has taken its photo), removes the first screen's photo and leaves the second's, which
// is sent under the name "captura.png".
void TestSubmission::aLateCleanUpLeavesTheNextScreensPhoto() {
    QVERIFY(open(QStringLiteral("/sinubicacion")));
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(1);
    QTRY_COMPARE(harness->navigator().top(), screen);
    const QStringList firstPhoto = photoFiles();
    QCOMPARE(firstPhoto.size(), 1);

    // The first screen leaves the stack, and its end is held back until the test ends it: its
    // deletion, scheduled by the stack, is taken back.
    std::unique_ptr<RegistrationScreen> first(screen);
    screen = qobject_cast<RegistrationScreen*>(
        harness->navigator().replaceRoute(QStringLiteral("/sinubicacion")));
    QVERIFY(screen && screen != first.get());
    QCoreApplication::removePostedEvents(first.get(), QEvent::DeferredDelete);
    first->setParent(nullptr);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QVERIFY(settleCamera());
    harness->camera.controller()->bytes = plainCapture(QSize(800, 600), Qt::green);
    QTest::mouseClick(childNamed<ImageButton>(screen, "exitButton"), Qt::LeftButton);
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    const QString secondPhoto = screen->state().heldPhoto;
    QStringList both = firstPhoto + QStringList{secondPhoto};
    both.sort();
    QCOMPARE(photoFiles(), both);

    first.reset();
    QCOMPARE(photoFiles(), QStringList{secondPhoto});
    const QByteArray sentBytes = readFile(secondPhoto);
    answerConfirmation(0);
    QVERIFY(waitForMessage());
    bool ok = false;
    const QList<MultipartPart> parts =
        TestHttpServer::parseMultipart(server->requestsTo(paths::uploadMedia).value(0), &ok);
    QVERIFY(ok);
    QCOMPARE(parts.value(7).filename, QByteArray("captura.png"));
    QCOMPARE(parts.value(7).data, sentBytes);
    QCOMPARE(pngImage(sentBytes).pixelColor(10, 10), QColor(Qt::green));
    QVERIFY(photoFiles().isEmpty());
}

// A service that reads the record and closes without answering may have stored it: the record
// is sent once, the employee sees the failure, and the photo file is gone.
void TestSubmission::aDroppedUploadIsReceivedOnce_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("message"); // "" for the failure's own description
    QTest::newRow("Completo") << "/completo"
                              << "";
    // The record went out: the service may have stored it.
    QTest::newRow("SinFoto") << "/sinfoto"
                             << "Http Connection Error\nPuede que el registro se haya guardado: "
                                "revise Historia antes de intentarlo de nuevo.";
    QTest::newRow("SinUbicacion") << "/sinubicacion"
                                  << "";
    QTest::newRow("SinNada") << "/sinnada"
                             << "";
}

void TestSubmission::aDroppedUploadIsReceivedOnce() {
    QFETCH(QString, route);
    QFETCH(QString, message);
    QVERIFY(open(route));
    server->on(paths::uploadMedia).mode = TestHttpServer::Response::CloseImmediately;
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(0);
    ModalDialog* shown = waitForMessage();
    QVERIFY(shown);
    if (message.isEmpty())
        QVERIFY2(shown->text().contains(QStringLiteral("conexión")), qPrintable(shown->text()));
    else
        QCOMPARE(shown->text(), message);
    QCOMPARE(server->requestsTo(paths::uploadMedia).size(), 1);
    QVERIFY(server->requestsTo(paths::notice).isEmpty());
    if (screen->mode().photo) {
        QVERIFY(photoFiles().isEmpty());
        QVERIFY(screen->state().heldPhoto.isEmpty());
    }
}

// A close of the window while a record is on its way waits for its answer, which shows as
// usual; the close after it goes through. A record without an answer holds the window for the
// close bound only.
void TestSubmission::closingWaitsForTheRecord_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("answers");
    QTest::newRow("SinNada, the answer comes") << "/sinnada" << true;
    QTest::newRow("Completo, the answer comes") << "/completo" << true;
    QTest::newRow("SinFoto, no answer within the bound") << "/sinfoto" << false;
}

void TestSubmission::closingWaitsForTheRecord() {
    QFETCH(QString, route);
    QFETCH(bool, answers);
    QVERIFY(open(route));
    auto closeWindow = [this] {
        QCloseEvent close;
        QCoreApplication::sendEvent(&harness->view, &close);
        return close.isAccepted();
    };
    QVERIFY(closeWindow()); // nothing on its way
    TestHttpServer::Response& response = server->on(paths::uploadMedia);
    if (answers)
        response.delayMs = 500;
    else
        response.mode = TestHttpServer::Response::NeverAnswer;
    harness->context().lifecycle.setCloseBound(answers ? std::chrono::milliseconds(60'000)
                                                       : std::chrono::milliseconds(300));
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    answerConfirmation(0);
    QTRY_COMPARE(server->requestsTo(paths::uploadMedia).size(), 1);

    QVERIFY(!closeWindow());
    QVERIFY(harness->overlay().isShowing());
    QCOMPARE(harness->overlay().caption(), QStringLiteral("Enviando el registro…"));
    if (answers) {
        ModalDialog* shown = waitForMessage();
        QVERIFY(shown);
        QCOMPARE(shown->text(), QStringLiteral("Tu Entrada se registró correctamente"));
        QVERIFY(harness->overlay().caption().isEmpty());
        QVERIFY(closeWindow());
    } else {
        QTRY_VERIFY(closeWindow());
    }
}

QTEST_MAIN(TestSubmission)
#include "tst_submission.moc"
