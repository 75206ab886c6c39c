// The capture step on its own, without a screen: the camera list, the picture and its
// preparation as the photo file, each failure's text, and answers that arrive too late.

#include "app_harness.h"
#include "core/photo.h"
#include "registration/photo_capture.h"
#include "ui/app_context.h"

#include <memory>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Drives PhotoCapture with a fake camera controller and checks what it hands back. init() gives it
// two callbacks, one that looks up the open controller and one that tells whether the owner still
// wants an answer; both read members of this class, so a test steers them by setting flags before
// take(). The outcome arrives through the event loop in `result`, which is why the tests wait for
// it instead of reading it at once. Listing the cameras goes through the harness's own fake
// camera, not through the controller.
class TestPhotoCapture : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aPictureBecomesThePhotoFile_data();
    void aPictureBecomesThePhotoFile();
    void failures_data();
    void failures();
    void aPictureAfterTheEndIsDropped();
    void listCameras_data();
    void listCameras();

private:
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<FakeCameraController> controller;
    std::unique_ptr<PhotoCapture> capture;
    bool cameraOpen = true;
    bool active = true;
    bool endAtPicture = false; // the owner is done as the picture is being taken
    std::optional<photo::SavedPhoto> result;

    // A second answer fails the test and leaves the first in `result`, as the failing QVERIFY
    // returns from the callback before the assignment.
    void take() {
        capture->capture([this](photo::SavedPhoto saved) {
            QVERIFY(!result.has_value()); // once
            result = saved;
        });
    }
};

void TestPhotoCapture::init() {
    harness = std::make_unique<AppHarness>(AppHarness::Options{.start = false});
    controller = std::make_unique<FakeCameraController>();
    // One test object runs all the rows, so flags set by the row before have to be put back by
    // hand.
    cameraOpen = true;
    active = true;
    endAtPicture = false;
    result.reset();
    // Built last, because it takes the harness's context and its lookup hands out the controller.
    capture = std::make_unique<PhotoCapture>(
        harness->context(),
        [this]() -> CameraController* {
            // The owner ends during the lookup, yet the controller is still returned: the picture
            // gets requested and its answer comes when `active` is already false.
            if (endAtPicture)
                active = false;
            return cameraOpen ? controller.get() : nullptr;
        },
        [this] { return active; });
}

// Reverse order of init(): the capture goes first, while the controller and the context it was
// given still exist.
void TestPhotoCapture::cleanup() {
    capture.reset();
    controller.reset();
    harness.reset();
}

// Encoded pictures of any format Qt reads are decoded; either way the file is a PNG.
void TestPhotoCapture::aPictureBecomesThePhotoFile_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << QByteArray("PNG");
    QTest::newRow("JPEG") << QByteArray("JPG");
}

void TestPhotoCapture::aPictureBecomesThePhotoFile() {
    QFETCH(QByteArray, format);
    controller->bytes = FakeCamera::encodedImage(QSize(64, 48), format.constData());
    take();
    QCOMPARE(controller->pictures, 0); // the picture waits for the overlay to settle
    // Runs the event loop until the callback has stored a result, or fails at the timeout.
    QTRY_VERIFY(result.has_value());
    QVERIFY2(result->ok(), qPrintable(result->error));
    QCOMPARE(controller->pictures, 1);
    // A file of its own in the temporary folder.
    QCOMPARE(QFileInfo(result->path).absolutePath(), harness->tempPath());
    QVERIFY(QFileInfo(result->path).fileName().startsWith(QStringLiteral("captura-")));
    QImage written(result->path, "PNG");
    QVERIFY(!written.isNull());
}

void TestPhotoCapture::failures_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cameraError");
    QTest::addColumn<QString>("error"); // empty: any text will do

    // A valid picture for the first two rows, so that their failure cannot come from the bytes.
    const QByteArray picture = FakeCamera::encodedImage(QSize(8, 8));
    QTest::newRow("no camera open")
        << false << picture << QString() << QStringLiteral("No hay ninguna cámara abierta.");
    QTest::newRow("the camera's error")
        << true << picture << QStringLiteral("cámara ocupada") << QStringLiteral("cámara ocupada");
    QTest::newRow("an empty picture") << true << QByteArray() << QString()
                                      << QStringLiteral("La cámara no entregó ninguna imagen.");
    // The bytes arrive but do not decode. The expected text is left empty, and the test then
    // accepts any error that is not blank.
    QTest::newRow("not an image") << true << QByteArray("no soy una imagen") << QString()
                                  << QString();
}

void TestPhotoCapture::failures() {
    QFETCH(bool, open);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cameraError);
    QFETCH(QString, error);
    cameraOpen = open;
    controller->bytes = bytes;
    controller->error = cameraError;
    take();
    QTRY_VERIFY(result.has_value());
    QVERIFY(!result->ok());
    QVERIFY(result->path.isEmpty());
    if (error.isEmpty())
        QVERIFY(!result->error.trimmed().isEmpty());
    else
        QCOMPARE(result->error, error);
    // Just names starting with "captura" are looked for, so other files in the folder do not
    // disturb the check.
    QVERIFY(
        QDir(harness->tempPath()).entryList({QStringLiteral("captura*")}, QDir::Files).isEmpty());
}

// The owner is done while the camera takes the picture: nothing is prepared or reported.
void TestPhotoCapture::aPictureAfterTheEndIsDropped() {
    controller->bytes = FakeCamera::encodedImage(QSize(8, 8));
    // Set up before take(), so that the delivery cannot be missed.
    QSignalSpy delivered(controller.get(), &FakeCameraController::delivered);
    endAtPicture = true;
    take();
    QVERIFY(delivered.wait(5000));
    // The picture was really taken, so what is tested is the dropping of its answer, not a capture
    // that never began.
    QCOMPARE(controller->pictures, 1);
    // No watcher means that no background preparation was started. An empty `result` alone could
    // also mean one still running.
    QVERIFY(capture->findChildren<QFutureWatcherBase*>().isEmpty());
    QVERIFY(!result.has_value());
}

void TestPhotoCapture::listCameras_data() {
    QTest::addColumn<QStringList>("cameras");
    QTest::addColumn<QString>("listError");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("errors");
    // Of several cameras just the first is handed on.
    QTest::newRow("two") << QStringList{"a", "b"} << QString() << QStringList{"a"} << QStringList();
    QTest::newRow("none") << QStringList() << QString() << QStringList() << QStringList();
    // The error wins over the list: camera "a" is not reported, and the text goes to the error
    // lines.
    QTest::newRow("failed") << QStringList{"a"} << QStringLiteral("sin acceso") << QStringList()
                            << QStringList{"sin acceso"};
}

void TestPhotoCapture::listCameras() {
    QFETCH(QStringList, cameras);
    QFETCH(QString, listError);
    QFETCH(QStringList, first);
    QFETCH(QStringList, errors);
    harness->camera.cameras = cameras;
    harness->camera.listError = listError;
    // A list rather than a single id, so that a second call of the callback would show.
    QStringList found;
    capture->listCameras([&found](QString id) { found << id; });
    QCOMPARE(harness->camera.listCalls, 1);
    // The list is answered on the event loop, before anything queued after it.
    bool reached = false;
    // Two rows expect no callback, which leaves nothing to wait for; this timer, queued after the
    // answer, marks the moment when `found` is final.
    QTimer::singleShot(0, this, [&reached] { reached = true; });
    QTRY_VERIFY(reached);
    QCOMPARE(found, first);
    QCOMPARE(harness->errorLines, errors);
}

QTEST_MAIN(TestPhotoCapture)
#include "tst_photo_capture.moc"
