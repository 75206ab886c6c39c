// The Qt camera adapter on cameras of the test's own (no camera needed): the capture path fed
// with frames of a camera's sizes, the camera kept open when the screen names it late, the
// mirrored live picture, and cameras plugged in and out.

#include "host/qt_camera_service.h"
#include "registration/camera_box.h"
#include "registration/image_button.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "widget_lookup.h"

#include <cstring>
#include <memory>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace registration_test;

namespace {
// A picture of the given size; its content does not matter to the capture path.
QImage frameOf(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    return image;
}

// A live frame as a camera's stack delivers it, with the pixels of `image`.
QVideoFrame videoFrameOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(rgb.size(), QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), rgb.constScanLine(y),
                    size_t(rgb.width()) * 4);
    frame.unmap();
    return frame;
}

// A camera that is active on the event loop's next turn after it starts, always ready, and
// answers each capture with a frame of `frameSize` on the next turn, or when the test says so.
class FakeOpenedCamera : public OpenedCamera {
public:
    FakeOpenedCamera(QString device, QVideoSink* shownIn, QSize frames, bool answers)
        : id(std::move(device)), sink(shownIn), frameSize(frames), autoAnswer(answers) {}

    void start() override {
        QTimer::singleShot(0, this, [this] { emit activeChanged(true); });
    }
    bool isReadyForCapture() const override { return true; }
    int capture(QString*) override {
        const int capture = ++captures;
        if (autoAnswer)
            QTimer::singleShot(0, this, [this, capture] { deliver(capture); });
        return capture;
    }
    void deliver(int capture) {
        const QImage frame = frameOf(frameSize);
        delivered.append(frame);
        emit frameCaptured(capture, frame);
    }
    // Shows one live frame, as the camera's stack does many times a second.
    void show(const QImage& picture) { sink->setVideoFrame(videoFrameOf(picture)); }

    QString id;
    QVideoSink* sink;
    QSize frameSize;
    bool autoAnswer;
    int captures = 0;
    QList<QImage> delivered;
};

// The machine's cameras as the test plugs them in and out; counts every camera opened.
class FakeCameraDevices : public CameraDevices {
public:
    QStringList plugged{QStringLiteral("cam-front")};
    QString defaultCamera; // "" : the first one plugged
    QSize frameSize{1920, 1080};
    bool autoAnswer = true;
    int opens = 0;
    QList<QPointer<FakeOpenedCamera>> opened;

    QStringList ids() const override { return plugged; }
    QString defaultId() const override {
        return plugged.contains(defaultCamera) ? defaultCamera : plugged.value(0);
    }
    std::unique_ptr<OpenedCamera> open(const QString& id, QVideoSink* sink,
                                       QString* error) override {
        if (!plugged.contains(id)) {
            *error = QStringLiteral("no such camera");
            return nullptr;
        }
        ++opens;
        auto camera = std::make_unique<FakeOpenedCamera>(id, sink, frameSize, autoAnswer);
        opened.append(camera.get());
        return camera;
    }
    void plug(const QString& id) {
        plugged.append(id);
        emit changed();
    }
    void unplug(const QString& id) {
        plugged.removeAll(id);
        emit changed();
    }
    // The newest camera still open.
    FakeOpenedCamera* current() const {
        for (auto it = opened.crbegin(); it != opened.crend(); ++it)
            if (*it)
                return *it;
        return nullptr;
    }
};

struct Answer {
    bool answered = false;
    CapturedPicture picture;
    QString error;
};

std::shared_ptr<Answer> takePicture(CameraController* controller, QObject* context) {
    auto answer = std::make_shared<Answer>();
    controller->takePicture(context, [answer](CapturedPicture picture, QString error) {
        answer->answered = true;
        answer->picture = picture;
        answer->error = error;
    });
    return answer;
}

// A harness whose screens see the Qt camera adapter on the test's cameras.
std::unique_ptr<AppHarness> harnessWith(const QString& route, CameraService* camera) {
    auto harness = std::make_unique<AppHarness>(
        AppHarness::Options{.start = false,
                            .storedKeys = {{keys::usuario, QStringLiteral("42")},
                                           {keys::tipo_checador, mode_routes::codeOf(route)}},
                            .camera = camera});
    harness->config.httpPort = harness->config.httpsPort = TestHttpServer::refusedPort();
    return harness;
}

} // namespace

class TestCameraAdapter : public QObject {
    Q_OBJECT

private slots:
    void aCaptureAnswersTheCamerasOwnFrame_data();
    void aCaptureAnswersTheCamerasOwnFrame();
    void aCapturedFrameBecomesThe400WidePhoto_data();
    void aCapturedFrameBecomesThe400WidePhoto();
    void theCameraReopensOnlyForAnotherDevice_data();
    void theCameraReopensOnlyForAnotherDevice();
    void completoCapturesAtTheFirstTapWhenThePositionComesLate_data();
    void completoCapturesAtTheFirstTapWhenThePositionComesLate();
    void theLivePictureIsMirrored();
    void theBoxFollowsCamerasPluggedInAndOut();
    void aCaptureUnderWayEndsWhenItsCameraIsUnplugged();
};

void TestCameraAdapter::aCaptureAnswersTheCamerasOwnFrame_data() {
    QTest::addColumn<QSize>("frame");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("3840x2160") << QSize(3840, 2160);
}

// What runs on the interface thread between the camera's frame and the screen is a hand-over:
// the answer is the camera's own frame, sharing its pixels, with no bytes. Nothing has encoded,
// converted or even copied the picture there; the screen prepares the photo on a worker.
void TestCameraAdapter::aCaptureAnswersTheCamerasOwnFrame() {
    QFETCH(QSize, frame);
    FakeCameraDevices devices;
    devices.frameSize = frame;
    QtCameraService service(&devices);
    QWidget box;
    auto* preview = static_cast<QtCameraPreview*>(service.createPreview(&box));
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    preview->setCameraId(QString());
    QVERIFY(ready.wait());

    auto answer = takePicture(preview->controller(), this);
    QTRY_VERIFY(answer->answered);
    QCOMPARE(answer->error, QString());
    QVERIFY(answer->picture.bytes.isEmpty());
    QCOMPARE(answer->picture.frame.size(), frame);
    FakeOpenedCamera* camera = devices.current();
    QCOMPARE(camera->delivered.size(), 1);
    QCOMPARE(answer->picture.frame.constBits(), camera->delivered.first().constBits());
}

void TestCameraAdapter::aCapturedFrameBecomesThe400WidePhoto_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("photo");
    QTest::newRow("1280x720") << QSize(1280, 720) << QSize(400, 225);
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(400, 225);
    QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(400, 225);
    QTest::newRow("640x480") << QSize(640, 480) << QSize(400, 300);
}

void TestCameraAdapter::aCapturedFrameBecomesThe400WidePhoto() {
    QFETCH(QSize, frame);
    QFETCH(QSize, photo);
    FakeCameraDevices devices;
    devices.frameSize = frame;
    QtCameraService service(&devices);
    auto harness = harnessWith(QStringLiteral("/sinubicacion"), &service);
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView") &&
                screen->state().macOSController);

    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
    const QString path = screen->state().heldPhoto;
    QCOMPARE(QFileInfo(path).absolutePath(), harness->tempPath());
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), photo);
    QCOMPARE(devices.current()->captures, 1);
}

void TestCameraAdapter::theCameraReopensOnlyForAnotherDevice_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("opens");
    QTest::newRow("default, then named") << ""
                                         << "cam-front" << 1;
    QTest::newRow("named, then default") << "cam-front"
                                         << "" << 1;
    QTest::newRow("the same name again") << "cam-back"
                                         << "cam-back" << 1;
    QTest::newRow("default, then another") << ""
                                           << "cam-back" << 2;
    QTest::newRow("one, then another") << "cam-front"
                                       << "cam-back" << 2;
    // A name that is no longer plugged in stands for the default camera.
    QTest::newRow("default, then a gone one") << ""
                                              << "cam-gone" << 1;
}

void TestCameraAdapter::theCameraReopensOnlyForAnotherDevice() {
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(int, opens);
    FakeCameraDevices devices;
    devices.plugged = {QStringLiteral("cam-front"), QStringLiteral("cam-back")};
    QtCameraService service(&devices);
    QWidget box;
    auto* preview = static_cast<QtCameraPreview*>(service.createPreview(&box));
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    preview->setCameraId(first);
    QVERIFY(ready.wait());
    preview->setCameraId(then);
    if (opens > 1)
        QVERIFY(ready.wait());
    QCOMPARE(devices.opens, opens);
    QCOMPARE(ready.count(), opens);
    QCOMPARE(preview->openCameraId(), then == QLatin1String("cam-back")
                                          ? QStringLiteral("cam-back")
                                          : QStringLiteral("cam-front"));
    if (opens == 1) {
        // Another device, asked for after it, opens once: the same one was not opened again.
        preview->setCameraId(preview->openCameraId() == QLatin1String("cam-back")
                                 ? QStringLiteral("cam-front")
                                 : QStringLiteral("cam-back"));
        QVERIFY(ready.wait());
        QCOMPARE(devices.opens, 2);
        QCOMPARE(ready.count(), 2);
    }
}

void TestCameraAdapter::completoCapturesAtTheFirstTapWhenThePositionComesLate_data() {
    QTest::addColumn<QStringList>("plugged");
    QTest::addColumn<QString>("defaultCamera");
    QTest::newRow("the default listed first") << QStringList{"cam-front", "cam-back"} << "";
    QTest::newRow("the default listed second")
        << QStringList{"cam-back", "cam-front"} << "cam-front";
}

// The preview opens the default camera before the position arrives; the position then brings
// the camera list, whose first camera reaches the preview with the tap's redraw. Naming the
// camera already open keeps it open, so the capture 500 ms later finds it ready.
void TestCameraAdapter::completoCapturesAtTheFirstTapWhenThePositionComesLate() {
    QFETCH(QStringList, plugged);
    QFETCH(QString, defaultCamera);
    FakeCameraDevices devices;
    devices.plugged = plugged;
    devices.defaultCamera = defaultCamera;
    QtCameraService service(&devices);
    auto harness = harnessWith(QStringLiteral("/completo"), &service);
    harness->geolocation.autoPosition.reset();
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/completo"));
    QVERIFY(screen);
    QTRY_VERIFY(screen->state().macOSController);
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    QCOMPARE(devices.opens, 1);
    QVERIFY(!screen->state().cameraId);

    harness->geolocation.answerPosition(GeoPosition{19.4326, -99.1332});
    QTRY_VERIFY(screen->state().cameraId);
    QCOMPARE(*screen->state().cameraId, QStringLiteral("cam-front"));
    QVERIFY(childNamed<ImageButton>(screen, "entryButton")->isVisible());

    harness->geolocation.autoPosition = GeoPosition{19.4326, -99.1332};
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_VERIFY(topDialog(harness->navigator()));
    QVERIFY2(isConfirmation(topDialog(harness->navigator())),
             qPrintable(topDialog(harness->navigator())->text()));
    QCOMPARE(devices.opens, 1);
    QCOMPARE(devices.current()->captures, 1);
    QVERIFY(QFile::exists(screen->state().heldPhoto));
}

// A self view: what is on the camera's left shows on the right.
void TestCameraAdapter::theLivePictureIsMirrored() {
    FakeCameraDevices devices;
    QtCameraService service(&devices);
    QWidget box;
    box.resize(320, 180);
    auto* preview = static_cast<QtCameraPreview*>(service.createPreview(&box));
    preview->setGeometry(box.rect());
    box.show();
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    preview->setCameraId(QString());
    QVERIFY(ready.wait());

    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    devices.current()->show(picture);

    auto* view = preview->findChild<QWidget*>(QStringLiteral("cameraPicture"));
    QVERIFY(view);
    QTRY_VERIFY(view->isVisible() &&
                view->grab().toImage().pixel(40, 90) != qRgb(0x2b, 0x2f, 0x33));
    const QImage shown = view->grab().toImage();
    QCOMPARE(shown.pixel(40, 90), qRgb(0, 0, 255));
    QCOMPARE(shown.pixel(280, 90), qRgb(255, 0, 0));
}

// Without cameras the box says so; a camera plugged in makes it live, unplugged the box says so
// again and a capture answers at once without any camera asked, plugged in again it is live.
void TestCameraAdapter::theBoxFollowsCamerasPluggedInAndOut() {
    FakeCameraDevices devices;
    devices.plugged.clear();
    QtCameraService service(&devices);
    auto harness = harnessWith(QStringLiteral("/sinubicacion"), &service);
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<CameraBox*>("cameraBox"));
    CameraBox* box = screen->findChild<CameraBox*>("cameraBox");
    auto* notice =
        box->findChild<QLabel*>(QStringLiteral("cameraUnavailable"), Qt::FindDirectChildrenOnly);
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(notice->isVisible());
    QVERIFY(!childNamed<CameraPreview>(box, "cameraPreview")->isVisible());
    QVERIFY(!screen->state().macOSController);

    devices.plug(QStringLiteral("cam-usb"));
    QTRY_VERIFY(!notice->isVisible());
    QVERIFY(screen->state().macOSController);
    QVERIFY(childNamed<CameraPreview>(box, "cameraPreview")->isVisible());
    QVERIFY(!notice->isVisible());
    CameraController* controller = screen->state().macOSController;

    devices.unplug(QStringLiteral("cam-usb"));
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(notice->isVisible());
    // No camera is open to ask: the answer cannot wait for one.
    QVERIFY(!devices.current());
    auto answer = takePicture(controller, this);
    QTRY_VERIFY(answer->answered);
    QCOMPARE(answer->error, QStringLiteral("no hay ninguna cámara conectada"));
    QVERIFY(answer->picture.isEmpty());

    // Through the screen: the message comes after the tap's wait, with the camera's error.
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_VERIFY(topDialog(harness->navigator()));
    QCOMPARE(topDialog(harness->navigator())->text(),
             QStringLiteral("Error al tomar la foto: no hay ninguna cámara conectada"));
    topDialog(harness->navigator())->button(0)->click();
    QTRY_COMPARE(harness->navigator().top(), screen);

    devices.plug(QStringLiteral("cam-usb"));
    QTRY_VERIFY(!notice->isVisible());
    QCOMPARE(devices.opens, 2);
    auto again = takePicture(screen->state().macOSController, this);
    QTRY_VERIFY(again->answered);
    QCOMPARE(again->error, QString());
    QVERIFY(!again->picture.frame.isNull());
}

void TestCameraAdapter::aCaptureUnderWayEndsWhenItsCameraIsUnplugged() {
    FakeCameraDevices devices;
    devices.autoAnswer = false;
    devices.plugged = {QStringLiteral("cam-front"), QStringLiteral("cam-back")};
    QtCameraService service(&devices);
    QWidget box;
    auto* preview = static_cast<QtCameraPreview*>(service.createPreview(&box));
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    QSignalSpy unavailable(preview, &CameraPreview::unavailable);
    preview->setCameraId(QStringLiteral("cam-front"));
    QVERIFY(ready.wait());

    auto answer = takePicture(preview->controller(), this);
    // Another camera going does not touch the one in use: a later capture, answered on the
    // camera's next turn, comes back while the first one still waits for its picture.
    devices.unplug(QStringLiteral("cam-back"));
    QPointer<FakeOpenedCamera> camera = devices.opened.last();
    QVERIFY(camera);
    camera->autoAnswer = true;
    auto later = takePicture(preview->controller(), this);
    QTRY_VERIFY(later->answered);
    QCOMPARE(later->error, QString());
    QVERIFY(!answer->answered);
    devices.unplug(QStringLiteral("cam-front"));
    QTRY_VERIFY(answer->answered);
    QCOMPARE(answer->error, QStringLiteral("la cámara se desconectó"));
    QTRY_COMPARE(unavailable.count(), 1);
    QCOMPARE(preview->openCameraId(), QString());
}

QTEST_MAIN(TestCameraAdapter)
#include "tst_camera_adapter.moc"
