// The host's native services on the real Qt adapters: their registration, the still-image
// camera, the NMEA replay of positions, the window preparation on the real main window, and
// the answers of the small services.

#include "app/window_preparation.h"
#include "core/console.h"
#include "fixed_screen_service.h"
#include "host/keychain_credential_store.h"
#include "host/lazy_device_services.h"
#include "host/main_window.h"
#include "host/native_platform_services.h"
#include "host/qt_camera_service.h"
#include "host/qt_folder_service.h"
#include "host/qt_geolocation_service.h"
#include "host/qt_location_service.h"
#include "host/qt_screen_service.h"
#include "host/qt_url_opener.h"
#include "host/qt_window_service.h"
#include "host/settings_preference_store.h"
#include "host/single_instance.h"
#include "host/still_image_camera_service.h"
#include "ui/platform/platform_services.h"

#include <cstring>
#include <memory>
#include <QCameraDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLockFile>
#include <QMediaDevices>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The macro must expand to a string literal, since QStringLiteral takes nothing else. The two
// paths below are built from this constant, and globals of one source file are initialised in the
// order they stand, so it has to stay above them.
const QString kSourceDir = QStringLiteral(QUELVAN_SOURCE_DIR);
const QString kDemoNmea = kSourceDir + QStringLiteral("/tools/demo-devices/demo.nmea");
const QString kDemoImage = kSourceDir + QStringLiteral("/tools/demo-devices/camera.png");
// The first fix of the demo log.
constexpr double kFirstLatitude = 19.4326;
// Both coordinates are in decimal degrees, negative for west. They must match the log that
// kDemoNmea names: another demo log needs new values here, or the position tests fail.
constexpr double kFirstLongitude = -99.1332;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope, while an empty but non-null one sets it to
    // nothing. The old state is saved in the initialiser list, before the body changes anything.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Goes by m_had instead of the saved bytes, so that a variable that was set to nothing comes
    // back as set, and one that did not exist is removed again.
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Held as a pointer and not copied, so the name has to outlive the object. The string literals
    // passed in this file do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Sets the process's umask for one scope.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the previous one in the same call, so this one
    // initialiser does both. The mask belongs to the whole process: it applies to each file or
    // folder made during the scope, whichever object makes it.
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

// The permission bits of what the path leads to. stat follows symbolic links, so for a link this
// is the mode of its target.
mode_t modeOf(const QString& path) {
    struct stat info {};
    // A failed stat gives a value with bits outside 07777, so it can never compare equal to a real
    // mode: a file that is not there fails a mode check instead of passing by chance.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    // Drops the file type and keeps the setuid, setgid and sticky bits along with the nine
    // permission bits. A regular file with st_mode 0100600 gives 0600.
    return info.st_mode & 07777;
}

// What happened to a file, in order, as inotify saw it: "mode" when its mode changed, "read"
// when it was read.
class FileEvents {
public:
    // Non-blocking, so that take() can drain the queue and return when nothing is left. Events
    // count from here on: what happened to the file before the watch is not seen, so the file must
    // exist and have its starting mode by now.
    explicit FileEvents(const QString& file) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_ATTRIB | IN_ACCESS);
    }
    ~FileEvents() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // The object owns the descriptor and closes it, so a copy would close the same number a second
    // time.
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    // Empties the queue and returns what was in it, oldest first. A second call reports only what
    // came after the first. Without a descriptor the read fails at once and the list is empty,
    // which a test that expects "mode" first reports as a failure.
    QStringList take() {
        QStringList seen;
        alignas(inotify_event) char buffer[4096];
        // One read returns as many whole events as fit in the buffer. The loop ends when read
        // gives -1, which on this descriptor is the normal sign of an empty queue.
        for (ssize_t size; (size = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                inotify_event event{};
                // Copies the fixed part out, so the code does not have to treat the raw buffer as
                // an event object. The name that may follow an event is not needed.
                std::memcpy(&event, buffer + at, sizeof event);
                // The kernel reports IN_ATTRIB for other changes of metadata too, such as a new
                // owner, so "mode" says that attributes changed and leaves the resulting mode to
                // modeOf().
                if (event.mask & IN_ATTRIB)
                    seen << QStringLiteral("mode");
                if (event.mask & IN_ACCESS)
                    seen << QStringLiteral("read");
                // Events vary in length: the fixed part is followed by event.len bytes of name.
                // For a watch on a file itself len is 0, so the step is the 16 bytes of the
                // structure; adding len keeps the walk right in other cases as well.
                at += ssize_t(sizeof(inotify_event) + event.len);
            }
        }
        return seen;
    }

private:
    int m_fd;
};

// The answer to one capture. The tests hold it through a shared pointer that the callback copies,
// so an answer that comes after a test has given up still writes to living memory. The flag tells
// "not answered yet" from an answer with no bytes and no error.
struct Picture {
    bool answered = false;
    QByteArray bytes;
    QString error;
};

// The answer to one position request, shared with its callback in the same way as Picture. An
// answer without a position leaves the optional empty and is expected to carry an error text.
struct Position {
    bool answered = false;
    std::optional<GeoPosition> position;
    QString error;
};
} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order of their
// declaration, initTestCase first. A slot with a partner named _data runs once for each row the
// partner adds.
class TestHost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void registersTheNativeServicesInOrder_data();
    void registersTheNativeServicesInOrder();

    void stillCameraListsOneCameraAndOpensAtOnce();
    void stillCameraReturnsTheFileAsItIsOnDisk();
    void stillCameraAnswersAnErrorForAMissingFile();

    void qtCameraWithoutCameraShowsEmptyStateAndNeverHangs();

    void nmeaGeolocationAnswersTheLogsFirstFix();
    void nmeaGeolocationAnswersConcurrentRequests();
    void nmeaGeolocationWithoutLogIsOff();
    void positionForDestroyedContextIsDropped();

    void preparedMainWindowIsFixedAt950By750_data();
    void preparedMainWindowIsFixedAt950By750();
    void windowServiceWithoutWindowAnswersErrors();
    void aSecondStartOfTheAppHandsOverAndEnds();

    void urlOpenerOpensOnlyWebAddresses_data();
    void urlOpenerOpensOnlyWebAddresses();
    void folderServiceGivesAPrivateFolderOfItsOwn();
    void folderServiceRemovesThePhotosOfEndedRuns();
    void settingsFileIsTheUsersAlone_data();
    void settingsFileIsTheUsersAlone();
    void settingsFolderIsTheUsersAlone_data();
    void settingsFolderIsTheUsersAlone();
    void settingsOpenToOthersAreClosedBeforeTheyAreRead_data();
    void settingsOpenToOthersAreClosedBeforeTheyAreRead();
    void settingsOfAnotherUserAreNeverUsed_data();
    void settingsOfAnotherUserAreNeverUsed();
    void aRefusedSettingsFolderWritesOneConsoleLine();
    void eachSettingsWriteChecksTheWayToTheFile_data();
    void eachSettingsWriteChecksTheWayToTheFile();

private:
    // One folder for the whole run, removed with the test object. Tests share it, so each one
    // picks file names of its own; tests that depend on owners or modes of folders make a
    // temporary folder themselves.
    QTemporaryDir m_dir;
    QString copyOf(const QString& source, const QString& name);
};

// Runs before the other tests and sets the process up for them. If a check here fails, QtTest does
// not run the rest.
void TestHost::initTestCase() {
    // QtPositioning hides its real plugins (the NMEA one among them) from programs that it sees
    // running under QtTest; these tests are about exactly those plugins. Not QStandardPaths'
    // test mode either, for the same reason: the settings of the registered preference store
    // go to a folder of the test's own instead.
    qunsetenv("QT_QTESTLIB_RUNNING");
    QVERIFY(m_dir.isValid());
    // Has to come before the first preference store is made, or that store would look in the real
    // user's configuration. The folder itself is not made here.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    // The demo files are checked once with their paths in the message, so a wrong source folder
    // shows here and not as a puzzling failure in a camera or position test.
    QVERIFY2(QFile::exists(kDemoNmea), qPrintable(kDemoNmea));
    QVERIFY2(QFile::exists(kDemoImage), qPrintable(kDemoImage));
}

// Gives a test a private, writable copy of a demo file under the shared folder, or a null string
// when the copy fails.
QString TestHost::copyOf(const QString& source, const QString& name) {
    const QString target = m_dir.filePath(name);
    // QFile::copy refuses to overwrite, so a copy left under the same name, as by the previous row
    // of a data-driven test, has to go first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QString();
    // The copy takes over the permissions of its source, which may be read-only in a source tree.
    // The capture test writes over its copy, so it needs owner write.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void TestHost::registersTheNativeServicesInOrder_data() {
    QTest::addColumn<bool>("withDemoDevices");
    QTest::newRow("platform devices") << false;
    QTest::newRow("demo devices") << true;
}

// Registers everything on a real window and checks three things: the order of the services, a
// silent console, and the concrete class behind each interface. The environment alone decides
// between the demo devices and the platform's.
void TestHost::registersTheNativeServicesInOrder() {
    QFETCH(bool, withDemoDevices);
    const QString image = copyOf(kDemoImage, QStringLiteral("registration.png"));
    const QString log = copyOf(kDemoNmea, QStringLiteral("registration.nmea"));
    // The variables have to be set before the registration below, which picks the devices. Without
    // demo devices the null value removes them, so a setting in the developer's own shell cannot
    // change the outcome.
    ScopedEnv camera("QUELVAN_STILL_CAMERA", withDemoDevices ? image.toLocal8Bit() : QByteArray());
    ScopedEnv nmea("QUELVAN_NMEA_LOG", withDemoDevices ? log.toLocal8Bit() : QByteArray());

    MainWindow window;
    PlatformServices services;
    Console console(nullptr);
    QStringList lines;
    // Connected before the registration, so that a line written while the services are being made
    // is caught too.
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });
    registerGeneratedPlugins(services, &window, &console);

    // The services are the window's children, in the order they were made.
    const std::pair<const char*, QObject*> named[] = {
        {"camera", services.camera},          {"geolocation", services.geolocation},
        {"location", services.location},      {"folder", services.folder},
        {"screen", services.screen},          {"preferences", services.preferences},
        {"url_opener", services.urlOpener},   {"window", services.window},
        {"credentials", services.credentials}};
    // Walks the children in the order they were added and notes those that are services. Other
    // children of the window match no entry and are passed over. A service that is null or has
    // another parent leaves its name out, and the comparison below then fails.
    QStringList order;
    for (QObject* child : window.children())
        for (const auto& [name, service] : named)
            if (service && child == service)
                order << QString::fromLatin1(name);
    QCOMPARE(order, (QStringList{"camera", "geolocation", "location", "folder", "screen",
                                 "preferences", "url_opener", "window", "credentials"}));
    // A silent console also shows that the preference store accepted its folder: a refusal would
    // have written a line, as aRefusedSettingsFolderWritesOneConsoleLine checks.
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));

    if (withDemoDevices) {
        // qobject_cast gives null for any other class, so the check that follows is the real test
        // of which service was chosen.
        auto* still = qobject_cast<StillImageCameraService*>(services.camera);
        QVERIFY(still);
        QCOMPARE(still->imageFile(), image);
        auto* geo = qobject_cast<LazyGeolocationService*>(services.geolocation);
        QVERIFY(geo);
        QCOMPARE(geo->nmeaLogFile(), log);
    } else {
        // The platform's devices: stand-ins that open the device module on their first call.
        auto* lazyCamera = qobject_cast<LazyCameraService*>(services.camera);
        QVERIFY(lazyCamera);
        // Nothing has called the service so far, so a null here shows that registration alone does
        // not open the camera module. A call placed above this line would spoil the check. The
        // same holds for geolocation() below.
        QVERIFY(!lazyCamera->camera());
        auto* geo = qobject_cast<LazyGeolocationService*>(services.geolocation);
        QVERIFY(geo);
        QVERIFY(geo->nmeaLogFile().isEmpty());
        QVERIFY(!geo->geolocation());
    }
    QVERIFY(qobject_cast<QtLocationService*>(services.location));
    QVERIFY(qobject_cast<QtFolderService*>(services.folder));
    QVERIFY(qobject_cast<QtScreenService*>(services.screen));
    QVERIFY(qobject_cast<SettingsPreferenceStore*>(services.preferences));
    QVERIFY(qobject_cast<QtUrlOpener*>(services.urlOpener));
    QVERIFY(qobject_cast<QtWindowService*>(services.window));
    QVERIFY(qobject_cast<KeychainCredentialStore*>(services.credentials));
    // The services belong to the window and go with it.
    QCOMPARE(services.camera->parent(), &window);
}

void TestHost::stillCameraListsOneCameraAndOpensAtOnce() {
    StillImageCameraService service(copyOf(kDemoImage, QStringLiteral("list.png")));
    QStringList ids;
    bool listed = false;
    // The callback writes to locals by reference, which holds because the test waits for the
    // answer before it leaves. A QVERIFY inside a callback records the failure but returns from
    // the callback alone, not from the test.
    service.listCameras(this, [&](QStringList list, QString error) {
        listed = true;
        ids = list;
        QVERIFY(error.isEmpty());
    });
    QTRY_VERIFY(listed);
    QCOMPARE(ids, QStringList{QStringLiteral("still-image")});

    QWidget box;
    // Declared after the box, so it is deleted first. Deleting a child widget takes it out of its
    // parent's list, and the box then has nothing left to delete twice.
    std::unique_ptr<CameraPreview> preview(service.createPreview(&box));
    QSignalSpy ready(preview.get(), &CameraPreview::controllerReady);
    QSignalSpy unavailable(preview.get(), &CameraPreview::unavailable);
    preview->setCameraId(ids.first());
    // QSignalSpy::wait counts an emission that comes while it waits, not one already recorded. The
    // preview therefore has to announce its controller from the event loop, after setCameraId has
    // returned; an emission inside the call would let this run into its timeout.
    QVERIFY(ready.wait());
    QVERIFY(ready.first().first().value<CameraController*>());
    QCOMPARE(unavailable.count(), 0);
}

// Compares the captured bytes with the file's own bytes, so decoding and saving the picture again
// on the way would fail the test even if the image looked the same.
void TestHost::stillCameraReturnsTheFileAsItIsOnDisk() {
    const QString image = copyOf(kDemoImage, QStringLiteral("capture.png"));
    StillImageCameraService service(image);
    QWidget box;
    auto* preview = static_cast<StillImageCameraPreview*>(service.createPreview(&box));
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    preview->setCameraId(StillImageCameraService::cameraId);
    QVERIFY(ready.wait());
    auto* controller = ready.first().first().value<CameraController*>();

    // Starts one capture and returns at once with a result that is still unanswered; the caller
    // waits on its flag. Each call makes its own result, so the first picture stays available for
    // comparison with the second.
    auto capture = [&] {
        auto result = std::make_shared<Picture>();
        controller->takePicture(this, [result](CapturedPicture picture, QString error) {
            result->answered = true;
            result->bytes = picture.bytes;
            result->error = error;
        });
        return result;
    };
    auto fileBytes = [&image] {
        QFile file(image);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    auto first = capture();
    QTRY_VERIFY(first->answered);
    QCOMPARE(first->error, QString());
    QCOMPARE(first->bytes, fileBytes());

    // Each capture reads the file again: a changed file gives the new bytes.
    QImage other(64, 32, QImage::Format_RGB32);
    other.fill(Qt::darkGreen);
    // Writes over the same path the service was given, which is why copyOf made the file writable.
    // The 64 by 32 green picture stands in for a camera image that has changed.
    QVERIFY(other.save(image, "PNG"));
    auto second = capture();
    QTRY_VERIFY(second->answered);
    QCOMPARE(second->error, QString());
    QCOMPARE(second->bytes, fileBytes());
    // Without this line two equal answers could pass if the new picture had never reached the
    // disk, since both comparisons above are made against whatever the file holds.
    QVERIFY(second->bytes != first->bytes);
}

// A file that cannot give a picture is reported at the capture, not earlier: the preview still
// announces a controller, and takePicture answers with an error and no bytes.
void TestHost::stillCameraAnswersAnErrorForAMissingFile() {
    const QString missing = m_dir.filePath(QStringLiteral("no-such-picture.png"));
    StillImageCameraService service(missing);
    QWidget box;
    auto* preview = service.createPreview(&box);
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    // Opens the preview with an empty camera id, unlike the tests above, which pass the listed
    // one. Here too a controller is expected.
    preview->setCameraId(QString());
    QVERIFY(ready.wait());
    auto* controller = ready.first().first().value<CameraController*>();

    auto result = std::make_shared<Picture>();
    controller->takePicture(this, [result](CapturedPicture picture, QString error) {
        result->answered = true;
        result->bytes = picture.bytes;
        result->error = error;
    });
    QTRY_VERIFY(result->answered);
    QVERIFY(result->bytes.isEmpty());
    // The message has to carry the full path, so that whoever set the image file can see which one
    // was looked for.
    QVERIFY(result->error.contains(missing));

    // An empty file is no picture either.
    const QString empty = m_dir.filePath(QStringLiteral("empty.png"));
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Made directly, without a service or a preview, because the controller alone reads the file.
    // It lives on the stack, so the test must wait for the answer before it leaves.
    StillImageCameraController emptyCamera(empty, nullptr);
    auto emptyResult = std::make_shared<Picture>();
    emptyCamera.takePicture(this, [emptyResult](CapturedPicture picture, QString error) {
        emptyResult->answered = true;
        emptyResult->bytes = picture.bytes;
        emptyResult->error = error;
    });
    QTRY_VERIFY(emptyResult->answered);
    QVERIFY(emptyResult->bytes.isEmpty());
    QVERIFY(!emptyResult->error.isEmpty());
}

// Follows the whole path on a machine without a camera: an empty list, a preview that says so, and
// a capture that fails. With a camera attached none of this can be checked, so the test is
// skipped.
void TestHost::qtCameraWithoutCameraShowsEmptyStateAndNeverHangs() {
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    QtCameraService service;
    bool listed = false;
    // Starts with a filler entry, so that the empty list checked below can only have come from the
    // callback.
    QStringList ids{QStringLiteral("not answered")};
    service.listCameras(this, [&](QStringList list, QString) {
        listed = true;
        ids = list;
    });
    QTRY_VERIFY(listed);
    QVERIFY(ids.isEmpty());

    QWidget box;
    auto* preview = service.createPreview(&box);
    QSignalSpy unavailable(preview, &CameraPreview::unavailable);
    QSignalSpy ready(preview, &CameraPreview::controllerReady);
    preview->setCameraId(QString());
    QVERIFY(unavailable.wait());
    QCOMPARE(ready.count(), 0);
    auto* empty = preview->findChild<QLabel*>(QStringLiteral("cameraUnavailable"));
    QVERIFY(empty);
    // The box is never shown, so isVisible() would be false for each widget in it. isHidden()
    // looks at the label's own state alone and tells whether the preview has revealed it.
    QVERIFY(!empty->isHidden());

    // A capture without a camera answers an error instead of waiting for ever.
    auto* controller = static_cast<QtCameraPreview*>(preview)->controller();
    QVERIFY(controller);
    auto result = std::make_shared<Picture>();
    controller->takePicture(this, [result](CapturedPicture picture, QString error) {
        result->answered = true;
        result->bytes = picture.bytes;
        result->error = error;
    });
    QTRY_VERIFY(result->answered);
    QVERIFY(result->bytes.isEmpty());
    QVERIFY(!result->error.isEmpty());
}

// Asks the three questions a caller puts before it uses a position: is the service on, may it be
// used, and where are we. With a log in place the first two are answered yes without any prompt.
void TestHost::nmeaGeolocationAnswersTheLogsFirstFix() {
    QtGeolocationService service(copyOf(kDemoNmea, QStringLiteral("first.nmea")));
    std::optional<bool> enabled;
    std::optional<LocationPermission> permission;
    service.isLocationServiceEnabled(this, [&](bool on) { enabled = on; });
    service.checkPermission(this, [&](LocationPermission p) { permission = p; });
    // Tests that both optionals have been filled, not what they hold: an answer of false would
    // also end the wait. The values are compared afterwards.
    QTRY_VERIFY(enabled && permission);
    QCOMPARE(*enabled, true);
    QCOMPARE(*permission, LocationPermission::WhileInUse);

    auto result = std::make_shared<Position>();
    service.getCurrentPosition(LocationAccuracy::High, 0, this,
                               [result](std::optional<GeoPosition> position, QString error) {
                                   result->answered = true;
                                   result->position = position;
                                   result->error = error;
                               });
    // The fix comes from a replay of the log and not from a value at hand, so this wait is longer
    // than the 5 seconds that QTRY_VERIFY allows by default.
    QTRY_VERIFY_WITH_TIMEOUT(result->answered, 15000);
    QCOMPARE(result->error, QString());
    QVERIFY(result->position);
    // A tolerance for rounding when the log's degrees and minutes are converted. 1e-4 degrees of
    // latitude is about 11 metres on the ground.
    QVERIFY(qAbs(result->position->latitude - kFirstLatitude) < 1e-4);
    QVERIFY(qAbs(result->position->longitude - kFirstLongitude) < 1e-4);
}

// The three requests are made without returning to the event loop, so they are all open together.
// Each has to get its own answer, exactly once.
void TestHost::nmeaGeolocationAnswersConcurrentRequests() {
    QtGeolocationService service(copyOf(kDemoNmea, QStringLiteral("concurrent.nmea")));
    QList<std::shared_ptr<Position>> results;
    for (int i = 0; i < 3; ++i) {
        auto result = std::make_shared<Position>();
        results.append(result);
        service.getCurrentPosition(LocationAccuracy::High, 0, this,
                                   [result](std::optional<GeoPosition> position, QString error) {
                                       // A second answer finds the flag already set and fails the
                                       // test. The check has to stand before the flag is set, or
                                       // the first answer would fail too.
                                       QVERIFY(!result->answered); // once only
                                       result->answered = true;
                                       result->position = position;
                                       result->error = error;
                                   });
    }
    // One wait for all three, so the 15 seconds cover them together and not each in turn.
    QTRY_VERIFY_WITH_TIMEOUT(results[0]->answered && results[1]->answered && results[2]->answered,
                             15000);
    for (const auto& result : results) {
        QVERIFY(result->position);
        // Wider than in the single request above: 1e-3 degrees is about 111 metres of latitude.
        QVERIFY(qAbs(result->position->latitude - kFirstLatitude) < 1e-3);
    }
    // A later request replays the log again rather than waiting at its end.
    auto later = std::make_shared<Position>();
    service.getCurrentPosition(LocationAccuracy::High, 0, this,
                               [later](std::optional<GeoPosition> position, QString) {
                                   later->answered = true;
                                   later->position = position;
                               });
    QTRY_VERIFY_WITH_TIMEOUT(later->answered, 15000);
    QVERIFY(later->position);
}

// A log that does not exist turns the service off, but a request made all the same still has to be
// answered with an error, since a caller would otherwise wait for ever.
void TestHost::nmeaGeolocationWithoutLogIsOff() {
    QtGeolocationService service(m_dir.filePath(QStringLiteral("missing.nmea")));
    std::optional<bool> enabled;
    service.isLocationServiceEnabled(this, [&](bool on) { enabled = on; });
    QTRY_VERIFY(enabled);
    QCOMPARE(*enabled, false);

    auto result = std::make_shared<Position>();
    service.getCurrentPosition(LocationAccuracy::High, 0, this,
                               [result](std::optional<GeoPosition> position, QString error) {
                                   result->answered = true;
                                   result->position = position;
                                   result->error = error;
                               });
    QTRY_VERIFY(result->answered);
    QVERIFY(!result->position);
    QVERIFY(!result->error.isEmpty());
}

// The first request loses its context before the event loop has run again. It must not be
// answered, and it must not stop the service from answering others.
void TestHost::positionForDestroyedContextIsDropped() {
    QtGeolocationService service(copyOf(kDemoNmea, QStringLiteral("dropped.nmea")));
    auto context = std::make_unique<QObject>();
    // Captured by reference, unlike the shared results elsewhere: the callback is expected never
    // to run, and a run while the test waits shows up in the last check.
    bool called = false;
    service.getCurrentPosition(LocationAccuracy::High, 0, context.get(),
                               [&called](std::optional<GeoPosition>, QString) { called = true; });
    context.reset();
    // A request for a living context still gets its answer; the dropped one never runs.
    auto result = std::make_shared<Position>();
    service.getCurrentPosition(LocationAccuracy::High, 0, this,
                               [result](std::optional<GeoPosition> position, QString) {
                                   result->answered = true;
                                   result->position = position;
                               });
    QTRY_VERIFY_WITH_TIMEOUT(result->answered, 15000);
    // Delivers what is still queued after the living request's answer, so a late call for the
    // dropped context has its chance to set the flag before it is checked.
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

// Whatever state the window starts in, the preparation has to end with the same normal window. The
// rows are the four states a desktop may give it.
void TestHost::preparedMainWindowIsFixedAt950By750_data() {
    QTest::addColumn<Qt::WindowState>("initialState");
    QTest::newRow("normal") << Qt::WindowNoState;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("minimised") << Qt::WindowMinimized;
}

void TestHost::preparedMainWindowIsFixedAt950By750() {
    QFETCH(Qt::WindowState, initialState);
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Quelvan Desktop"));
    // The frame the window is made with, checked before anything else touches it, so a wrong start
    // is not taken for a fault of the preparation.
    QCOMPARE(window.geometry(), MainWindow::defaultFrame);
    window.setWindowState(initialState);
    // A display with room for the window and its frame (the offscreen platform's own is
    // 800 by 600).
    FixedScreenService screens(QRect(0, 0, 1920, 1040));
    QtWindowService service(&window, &screens);
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });

    // Returns before the window is on screen: showing and focusing are finished by the event loop,
    // which is why the two checks that follow are repeated until they hold.
    prepareWindow(service, console, &window);
    QTRY_VERIFY(window.isVisible());
    QTRY_VERIFY(window.isActiveWindow());
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    QCOMPARE(window.size(), QSize(950, 750));
    // An equal minimum and maximum is what fixes the size. Either limit alone would still let the
    // window be resized in one direction.
    QCOMPARE(window.minimumSize(), QSize(950, 750));
    QCOMPARE(window.maximumSize(), QSize(950, 750));
    QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
    // Centred on the screen's available area, never pushed off its top left corner. The
    // window is centred before it is shown, when its frame's margins are not known yet.
    const QRect available = screens.availableGeometryAt(window.geometry().center());
    const QRect frame = window.frameGeometry();
    // The height of the title bar and borders together, used as the allowed deviation. On a
    // platform without window frames it is 0, and the position then has to match exactly.
    const int margins = frame.height() - window.height();
    // The expected corner is the centre of the area less half the frame, but never left of or
    // above the area. For a frame of 950 by 750 on 1920 by 1040 the centre is (959, 519), so the
    // corner is at 959 - 475 = 484 and 519 - 375 = 144. On 800 by 600 the sum would be 399 - 475 =
    // -76, and qMax gives 0 instead.
    QVERIFY(qAbs(frame.left() -
                 qMax(available.left(), available.center().x() - frame.width() / 2)) <= margins);
    QVERIFY(qAbs(frame.top() -
                 qMax(available.top(), available.center().y() - frame.height() / 2)) <= margins);
    // The limits hold: the window cannot be resized.
    window.resize(1200, 900);
    // QWidget clamps a requested size to its limits, so the 1200 by 900 asked for comes out as the
    // fixed size.
    QCOMPARE(window.size(), QSize(950, 750));
}

void TestHost::windowServiceWithoutWindowAnswersErrors() {
    QtScreenService screens;
    QtWindowService service(nullptr, &screens);
    // These calls return an error text, and an empty one means success. Without a window each has
    // to give a text and not touch the null pointer. isMinimized() has no way to report an error
    // and answers false.
    QVERIFY(!service.setSize(QSize(950, 750)).isEmpty());
    QVERIFY(!service.center().isEmpty());
    QVERIFY(!service.focus().isEmpty());
    QVERIFY(!service.isMinimized());
    QString showError;
    bool shown = false;
    service.show(this, [&](QString error) {
        shown = true;
        showError = error;
    });
    QTRY_VERIFY(shown);
    QVERIFY(!showError.isEmpty());

    // The preparation stops at the first failing call with a console line, then still tries to
    // show the window, which fails here too.
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });
    // The test object is only the context for the answer here. There is no window it could stand
    // for.
    prepareWindow(service, console, this);
    QTRY_COMPARE(lines.size(), 2);
    for (const QString& line : lines)
        QVERIFY(line.startsWith(QStringLiteral("Error al preparar la ventana: ")));
}

void TestHost::urlOpenerOpensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << "https://127.0.0.1/privacidad.php" << true;
    QTest::newRow("http with port") << "http://localhost:8080/descuentos_trabajadores.php" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://example.org/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("mailto") << "mailto:rh@example.org" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHost::urlOpenerOpensOnlyWebAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QtUrlOpener opener;
    const QUrl url(address);
    QCOMPARE(opener.canOpen(url), openable);
    // Only the refused addresses are passed to open(). The openable ones stop at canOpen(), so
    // that a test run does not start a browser.
    if (!openable)
        QVERIFY(!opener.open(url)); // refused before it reaches the desktop
}

// The photo lives in a folder of the app's own: mode 0700 under a unique name (whatever the
// umask), so another account's files can neither block a capture nor read a face, and it goes
// with the app.
void TestHost::folderServiceGivesAPrivateFolderOfItsOwn() {
    // With no mask the system would leave a plainly made folder at 0777, so the 0700 found below
    // can only come from the service itself.
    const ScopedUmask laxUmask(0);
    QString path;
    {
        QtFolderService folder;
        // A second service alive at the same time has to get another folder, which shows that the
        // name is unique for each service and not derived from the process alone.
        QtFolderService other;
        path = folder.temporaryPath();
        QVERIFY(!path.isEmpty());
        QVERIFY(QDir(path).exists());
        QVERIFY(path != other.temporaryPath());
        // Qt reports the owner's rights twice, as Owner and as User flags for whoever runs the
        // program, so both sets are listed. Comparing for equality also rules out any right for
        // the group or others.
        QCOMPARE(QFileInfo(path).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadUser |
                                                    QFile::WriteUser | QFile::ExeUser);
        // Leaves a file behind, so the service has to remove a folder that is not empty. The file
        // is declared after the service and is closed before the service goes.
        QFile photo(path + QStringLiteral("/captura.png"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("PNG");
    }
    QVERIFY(!QDir(path).exists());
}

// A run killed with a photo on disk left its folder behind: the next start removes the photos
// of every folder of ours whose run has ended, and nothing else.
void TestHost::folderServiceRemovesThePhotosOfEndedRuns() {
    // Stands in for the session's runtime folder, so that the cleaning cannot touch folders of a
    // real run of the app on this machine.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner |
                                             QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                                             QFile::ExeUser;
    // The XDG rules ask for a runtime folder with mode 0700, so the mode is set outright and does
    // not depend on how the temporary folder was made.
    QVERIFY(QFile::setPermissions(runtime.path(), privateFolder));
    // Makes one folder as a run would have left it, mode 0700 with the given files in it, and
    // returns its full path. Cases that need another mode change it afterwards.
    auto make = [&](const QString& folder, const QStringList& files) {
        const QString path = runtime.filePath(folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, privateFolder);
        for (const QString& name : files) {
            QFile file(path + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write("PNG");
        }
        return path;
    };
    // Killed: no lock, or the lock of a process that is gone.
    const QString killed = make(QStringLiteral("quelvan-aB3dE5"), {"captura-x1Y2z3.png"});
    const QString killedLocked = make(QStringLiteral("quelvan-Zz9Yy8"), {"captura-a1b2c3.png"});
    QFile lockOfAGoneRun(killedLocked + QStringLiteral("/lock"));
    QVERIFY(lockOfAGoneRun.open(QIODevice::WriteOnly));
    // The layout that QLockFile writes: process id, application, host and machine id, a line each.
    // The id 2147483646 is above the highest that Linux gives out (4194304), so no such process
    // can exist. Application and host are this machine's own, since QLockFile does not judge a
    // lock from another host by its process id.
    lockOfAGoneRun.write("2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                         QSysInfo::machineHostName().toUtf8() + "\n" + QSysInfo::machineUniqueId() +
                         "\n");
    lockOfAGoneRun.close();
    // Ended, with a file of someone else's making: the photo goes, the folder stays.
    const QString mixed =
        make(QStringLiteral("quelvan-Mx0Mx0"), {"captura-q9w8e7.png", "notas.txt"});
    // Still running.
    const QString running = make(QStringLiteral("quelvan-Ru7Ru7"), {"captura-r5t6y7.png"});
    QLockFile runningLock(running + QStringLiteral("/lock"));
    // Held by this very process, which is alive, until the end of the test. Without it the folder
    // would look like one of an ended run and lose its photo.
    QVERIFY(runningLock.tryLock(0));
    // Not ours: another name, a folder open to others, a link to a folder of ours.
    const QString otherName = make(QStringLiteral("otra-aB3dE5"), {"captura-x1Y2z3.png"});
    const QString open = make(QStringLiteral("quelvan-Op3Op3"), {"captura-o1o2o3.png"});
    // Adds read and search for others, which makes the mode 0705. Name and contents are those of
    // an ended run, so the mode is the one thing that can protect this folder.
    QVERIFY(QFile::setPermissions(open, privateFolder | QFile::ReadOther | QFile::ExeOther));
    const QString target = make(QStringLiteral("destino"), {"captura-l1l2l3.png"});
    // The link has a name of ours and its target has not. If the cleaning followed the link, the
    // photo in the target would go.
    QVERIFY(QFile::link(target, runtime.filePath(QStringLiteral("quelvan-Ln4Ln4"))));

    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    // Set before the service is made, because the check right after its construction already
    // expects the old folders to be gone.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        QtFolderService folder;
        QVERIFY(folder.temporaryPath().startsWith(runtime.path()));
        QVERIFY(!QDir(killed).exists());
        QVERIFY(!QDir(killedLocked).exists());
        // Lists all ordinary files, so a photo or a lock file left behind would show up here as
        // well as a lost note.
        QCOMPARE(QDir(mixed).entryList(QDir::Files), QStringList{"notas.txt"});
        QVERIFY(QFile::exists(running + QStringLiteral("/captura-r5t6y7.png")));
        QVERIFY(QFile::exists(otherName + QStringLiteral("/captura-x1Y2z3.png")));
        QVERIFY(QFile::exists(open + QStringLiteral("/captura-o1o2o3.png")));
        QVERIFY(QFile::exists(target + QStringLiteral("/captura-l1l2l3.png")));
        // A second start leaves the first one's folder, whose run lives on.
        QtFolderService second;
        QVERIFY(QDir(folder.temporaryPath()).exists());
    }
    // qgetenv gives a null array for a variable that was not set. Such a variable is removed again
    // rather than left set to nothing.
    if (before.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", before);
}

void TestHost::settingsFileIsTheUsersAlone_data() {
    QTest::addColumn<bool>("existedReadable");
    QTest::newRow("new file") << false;
    QTest::newRow("file left readable by an older version") << true;
}

// In the first row neither the file nor the folders above it exist, so the store has to make them.
// In the second it has to narrow the mode of a file that is already there.
void TestHost::settingsFileIsTheUsersAlone() {
    QFETCH(bool, existedReadable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config/Quelvan/QuelvanDesktop.conf"));
    if (existedReadable) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[General]\nusuario=7\n");
        old.close();
        QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther));
    }
    SettingsPreferenceStore store(path);
    store.write(QStringLiteral("usuario"), QStringLiteral("42"));
    QVERIFY(store.flush());
    const QFile::Permissions mode = QFileInfo(path).permissions();
    // Masks out everything but the rights of the group and others, and expects nothing to be left.
    QCOMPARE(mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(mode & QFile::ReadOwner);
    // A second store reads the value from the disk, which the first one's own memory could not
    // prove. In the second row this also shows that 42 has replaced the 7.
    QCOMPARE(SettingsPreferenceStore(path).text(QStringLiteral("usuario")), QStringLiteral("42"));
}

// The settings folder is the user's alone whatever the umask: made 0700 with the folders
// missing above it, or closed when a folder of ours was left open; the file is 0600.
void TestHost::settingsFolderIsTheUsersAlone_data() {
    QTest::addColumn<QString>("folder"); // under a fresh temporary folder
    QTest::addColumn<int>("modeBefore"); // of an existing folder; -1: none yet
    QTest::newRow("made with the folders above it") << "config/sub/Quelvan" << -1;
    QTest::newRow("ours, left open to all") << "Quelvan" << 0777;
    QTest::newRow("ours, readable by others") << "Quelvan" << 0755;
}

void TestHost::settingsFolderIsTheUsersAlone() {
    QFETCH(QString, folder);
    QFETCH(int, modeBefore);
    const ScopedUmask laxUmask(0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(folder);
    if (modeBefore >= 0) {
        QVERIFY(QDir().mkpath(path));
        // Sets the mode by hand, so that the row's value is what the store finds, whatever mkpath
        // gave the folder.
        QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(modeBefore)), 0);
    }
    const QString file = path + QStringLiteral("/QuelvanDesktop.conf");
    {
        SettingsPreferenceStore store(file);
        QCOMPARE(store.refusal(), QString());
        store.write(QStringLiteral("usuario"), QStringLiteral("42"));
        QVERIFY(store.flush());
    }
    // Climbs from the settings folder to the temporary folder, which is left out. For
    // "config/sub/Quelvan" it checks Quelvan, then sub, then config; for the other rows just the
    // one folder.
    for (QString made = path; made != dir.path(); made = QFileInfo(made).absolutePath())
        QCOMPARE(modeOf(made), mode_t(0700));
    QCOMPARE(modeOf(file), mode_t(0600));
    QCOMPARE(SettingsPreferenceStore(file).text(QStringLiteral("usuario")), QStringLiteral("42"));
}

// A settings file of ours that others may read or write is made 0600 before anything reads it,
// whichever way the store names it; what stands in its place and cannot be closed (a pipe) is
// not read at all, nor waited on: the store starts with no values and says why.
void TestHost::settingsOpenToOthersAreClosedBeforeTheyAreRead_data() {
    QTest::addColumn<bool>("pipe"); // a named pipe where the file should be
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<bool>("appsOwn"); // the app's own settings, where QSettings() has them
    QTest::newRow("open to all") << false << 0666 << false;
    QTest::newRow("open to all, the app's own") << false << 0666 << true;
    QTest::newRow("the group may write") << false << 0620 << false;
    QTest::newRow("others may read, the app's own") << false << 0604 << true;
    QTest::newRow("a pipe open to all") << true << 0666 << false;
    QTest::newRow("a pipe open to all, the app's own") << true << 0666 << true;
}

// The order is the point here: bring the file to its open mode, start watching it, open the store,
// then look at what happened to the file and in which sequence.
void TestHost::settingsOpenToOthersAreClosedBeforeTheyAreRead() {
    QFETCH(bool, pipe);
    QFETCH(int, modeBefore);
    QFETCH(bool, appsOwn);
    const ScopedUmask laxUmask(0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Quelvan"));
    const QString file = folder + QStringLiteral("/QuelvanDesktop.conf");
    QVERIFY(QDir().mkpath(folder));
    // The folder is closed already, so the file's own mode is the one thing the store has to put
    // right.
    QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QByteArray encodedFile = QFile::encodeName(file);
    if (pipe) {
        // Takes the exact mode because the mask is 0. A pipe with no writer would hold up a plain
        // open for reading, so a store that tried it would hang the test here.
        QCOMPARE(mkfifo(encodedFile.constData(), mode_t(modeBefore)), 0);
    } else {
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("[General]\nusuario=7\n");
        written.close();
        QCOMPARE(chmod(encodedFile.constData(), mode_t(modeBefore)), 0);
    }

    // Started after the chmod above, so that the test's own change of mode is not taken for the
    // store's. Adding the watch does not open the file, so a pipe does not block it.
    FileEvents events(file);
    std::unique_ptr<SettingsPreferenceStore> store;
    if (appsOwn) {
        const QString organization = QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName();
        // Names and settings path are global to the process, so they are put back when this block
        // ends, before any check can leave the test early. QSettings has no way to ask for the old
        // path; the generic configuration folder, which initTestCase redirected, takes its place.
        auto restore = qScopeGuard([&] {
            QCoreApplication::setOrganizationName(organization);
            QCoreApplication::setApplicationName(application);
            QSettings::setPath(
                QSettings::NativeFormat, QSettings::UserScope,
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        });
        QCoreApplication::setOrganizationName(QStringLiteral("Quelvan"));
        QCoreApplication::setApplicationName(QStringLiteral("QuelvanDesktop"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        // Made without a path, so it works out the file from the organisation, the application and
        // the settings path set just above. A store that exists keeps its file when these change
        // back.
        store = std::make_unique<SettingsPreferenceStore>();
    } else {
        store = std::make_unique<SettingsPreferenceStore>(file);
    }
    // Both ways of making the store have to lead to the same file, or the checks below would look
    // at the wrong one.
    QCOMPARE(store->fileName(), file);
    if (pipe) {
        QCOMPARE(store->refusal(),
                 QStringLiteral("No se guardan las preferencias: %1 no es un archivo normal.")
                     .arg(file));
        QCOMPARE(store->read(QStringLiteral("usuario")), std::nullopt);
        QVERIFY(!store->flush());
        // A refused pipe is left as it stood, mode included: the store does not change what it
        // will not use.
        QCOMPARE(modeOf(file), mode_t(modeBefore));
        return;
    }
    QCOMPARE(store->refusal(), QString());
    QCOMPARE(modeOf(file), mode_t(0600));
    // The value from before is still there, so closing the file did not cost the user any
    // settings.
    QCOMPARE(store->text(QStringLiteral("usuario")), QStringLiteral("7"));
    const QStringList seen = events.take();
    // The first event has to be the change of mode, and a read has to follow. A store that read
    // first and closed afterwards would start the list with "read" and fail.
    QVERIFY2(seen.startsWith(QStringLiteral("mode")) && seen.contains(QStringLiteral("read")),
             qPrintable(seen.join(u' ')));
}

// A folder, a file or a link of another user is never read or written: the values live in
// memory for the run, flush says they were not kept, and the reason names what is foreign.
void TestHost::settingsOfAnotherUserAreNeverUsed_data() {
    // "folder", "file", "link" (to a folder of ours) or "chain" (a link of ours to the link)
    QTest::addColumn<QString>("foreign");
    QTest::newRow("another user's folder") << "folder";
    QTest::newRow("another user's file") << "file";
    QTest::newRow("another user's link to a folder of ours") << "link";
    QTest::newRow("our link to another user's link to a folder of ours") << "chain";
}

void TestHost::settingsOfAnotherUserAreNeverUsed() {
    QFETCH(QString, foreign);
    // Another user: root for an ordinary user (its "/"); for root, one it gives the folder, the
    // file or the link to.
    constexpr uid_t kNobody = 65534;
    // The test has two forms. Root builds the foreign folder, file or link itself; an ordinary
    // user cannot give things away and uses "/", which belongs to root, so it can run the "folder"
    // row alone.
    const bool root = geteuid() == 0;
    if (!root && foreign != QLatin1String("folder"))
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = root ? dir.filePath(QStringLiteral("Quelvan")) : QStringLiteral("/");
    // The process id in the name keeps the file apart from others, which matters for an ordinary
    // user, where the path lies directly in "/".
    const QString file = QDir(folder).filePath(
        QStringLiteral("quelvan-%1.conf").arg(QCoreApplication::applicationPid()));
    const QByteArray planted = "[General]\nusuario=99\n";
    QString named = folder; // what the refusal names
    if (root) {
        const bool linked = foreign == QLatin1String("link") || foreign == QLatin1String("chain");
        // With a link, the real folder is "ours" and "Quelvan" is the link to it, so everything
        // but the link belongs to us. Otherwise "Quelvan" is the folder itself.
        const QString made = linked ? dir.filePath(QStringLiteral("ours")) : folder;
        QVERIFY(QDir().mkpath(made));
        QVERIFY(QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadUser | QFile::WriteUser |
                                                QFile::ExeUser));
        if (foreign == QLatin1String("link"))
            QVERIFY(QFile::link(made, folder));
        const QString middle = dir.filePath(QStringLiteral("middle"));
        if (foreign == QLatin1String("chain")) {
            QVERIFY(QFile::link(made, middle));
            // lchown changes the link itself, where chown would follow it and change the folder.
            // The chain runs from "Quelvan" (ours) through "middle" (foreign) to "ours" (ours), so
            // a check of the two ends alone would miss the foreign one.
            QCOMPARE(lchown(QFile::encodeName(middle).constData(), kNobody, kNobody), 0);
            QVERIFY(QFile::link(middle, folder));
        }
        // Opened through the links where there are any, so the file lands in the real folder,
        // where the store would find it.
        QFile plantedFile(file);
        QVERIFY(plantedFile.open(QIODevice::WriteOnly));
        plantedFile.write(planted);
        plantedFile.close();
        if (foreign == QLatin1String("file"))
            named = file;
        // Comes last, once everything is in place. For "file" only the file changes hands and its
        // folder stays ours, so the refusal has to name the file.
        if (foreign != QLatin1String("chain")) // the chain's first link stays ours
            QCOMPARE(lchown(QFile::encodeName(named).constData(), kNobody, kNobody), 0);
    }

    const mode_t modeBefore = modeOf(file);
    SettingsPreferenceStore store(file);
    // Both place markers are filled in one call, so a percent sign in the path is not taken for a
    // marker. For "chain" the text names the path as given, not the foreign link in the middle.
    QCOMPARE(store.refusal(),
             QStringLiteral("No se guardan las preferencias: %1 %2 es de otro usuario.")
                 .arg(foreign == QLatin1String("file") ? QStringLiteral("el archivo")
                                                       : QStringLiteral("la carpeta"),
                      named));
    QCOMPARE(store.read(QStringLiteral("usuario")), std::nullopt); // the planted file is not read
    store.write(QStringLiteral("usuario"), QStringLiteral("42"));
    QCOMPARE(store.text(QStringLiteral("usuario")), QStringLiteral("42"));
    // Removing the value from memory must not bring the planted 99 to light, so the read after it
    // expects nothing.
    store.remove(QStringLiteral("usuario"));
    QCOMPARE(store.read(QStringLiteral("usuario")), std::nullopt);
    // Leaves an unsaved value in place, so the flush that follows has something it fails to keep.
    store.write(QStringLiteral("usuario"), QStringLiteral("43"));
    QVERIFY(!store.flush());
    // An ordinary user planted nothing, so it is enough that no file has appeared. Root goes on to
    // compare the bytes and the mode.
    if (!root) {
        QVERIFY(!QFile::exists(file));
        return;
    }
    QFile left(file);
    QVERIFY(left.open(QIODevice::ReadOnly));
    QCOMPARE(left.readAll(), planted);
    QCOMPARE(modeOf(file), modeBefore); // not even its mode was touched
}

// The app's own settings store says once, on the console, why it keeps nothing.
void TestHost::aRefusedSettingsFolderWritesOneConsoleLine() {
    // The settings would live in a folder under /proc, which nobody can make.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/proc"));
    MainWindow window;
    PlatformServices services;
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });
    registerGeneratedPlugins(services, &window, &console);
    // Put back right after the registration and before the first check, since a failing check
    // leaves the function and the path would stay set for the tests that follow. The store made
    // above keeps the file it has.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    auto* store = qobject_cast<SettingsPreferenceStore*>(services.preferences);
    QVERIFY(store);
    const QString folder = QFileInfo(store->fileName()).absolutePath();
    QVERIFY2(folder.startsWith(QStringLiteral("/proc/")), qPrintable(folder));
    // Compares the whole list, so a second line or any other message during the registration fails
    // as well.
    QCOMPARE(lines, QStringList{QStringLiteral("No se guardan las preferencias: no se pudo crear "
                                               "la carpeta %1.")
                                    .arg(folder)});
    store->write(QStringLiteral("usuario"), QStringLiteral("42"));
    QCOMPARE(store->text(QStringLiteral("usuario")), QStringLiteral("42"));
}

// What another user may change after the settings were opened is checked again at each write:
// a write through a folder, link or file that fails is refused, once on the console, the file
// left as it was and the values kept for the run; a file swapped in open to all is closed again
// as it is written.
void TestHost::eachSettingsWriteChecksTheWayToTheFile_data() {
    QTest::addColumn<QString>("change");  // what happens once the settings are open
    QTest::addColumn<QString>("refusal"); // %1: the temporary folder; empty: written
    QTest::addColumn<bool>("rootOnly");   // only root can give a file to another user

    const QString prefix = QStringLiteral("No se guardan las preferencias: ");
    QTest::newRow("the file swapped for one open to all") << "open file" << QString() << false;
    // The sticky bit makes the difference between this row and the next: in a sticky folder only
    // the owner of an entry, the owner of the folder or root may rename or remove it, so others
    // cannot swap the settings folder.
    QTest::newRow("a folder above made sticky and open to all")
        << "sticky folder" << QString() << false;
    QTest::newRow("a folder above opened to all")
        << "open folder"
        << prefix + QStringLiteral("otros usuarios pueden modificar la carpeta %1/above.") << false;
    QTest::newRow("the file swapped for a folder")
        << "folder file"
        << prefix + QStringLiteral("%1/above/Quelvan/q.conf no es un archivo normal.") << false;
    QTest::newRow("the file given to another user")
        << "foreign file"
        << prefix + QStringLiteral("el archivo %1/above/Quelvan/q.conf es de otro usuario.")
        << true;
    QTest::newRow("a folder above given to another user")
        << "foreign folder"
        << prefix + QStringLiteral("la carpeta %1/above pertenece a otro usuario.") << true;
    QTest::newRow("a folder above swapped for another user's link")
        << "foreign link" << prefix + QStringLiteral("el enlace %1/above pertenece a otro usuario.")
        << true;
}

// Opens a store on a good path, changes one thing behind its back and writes again. An empty
// refusal in the row means that the write must succeed; any other is the exact text expected.
void TestHost::eachSettingsWriteChecksTheWayToTheFile() {
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    QFETCH(bool, rootOnly);
    constexpr uid_t kNobody = 65534;
    if (rootOnly && geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString above = dir.filePath(QStringLiteral("above"));
    const QString file = above + QStringLiteral("/Quelvan/q.conf");
    // The folders are missing at this point, so the store makes them. Nothing is refused yet, so a
    // refusal later on can only come from the change made below.
    SettingsPreferenceStore store(file);
    QCOMPARE(store.refusal(), QString());
    store.write(QStringLiteral("usuario"), QStringLiteral("1"));
    QVERIFY(store.flush());
    // Gives the folder above a known mode for all rows, so that each row differs from a good path
    // in its own change alone.
    QVERIFY(QFile::setPermissions(above, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray encodedFile = QFile::encodeName(file);
    const QByteArray encodedAbove = QFile::encodeName(above);
    if (change == QLatin1String("open file")) {
        // Removed and made anew, not just changed, so the file on disk is another one than the
        // store opened. Its 7 must have given way to 42 at the end.
        QVERIFY(QFile::remove(file));
        QFile swapped(file);
        QVERIFY(swapped.open(QIODevice::WriteOnly));
        swapped.write("[General]\nusuario=7\n");
        swapped.close();
        QCOMPARE(chmod(encodedFile.constData(), 0666), 0);
    } else if (change == QLatin1String("sticky folder") || change == QLatin1String("open folder")) {
        const mode_t mode = change == QLatin1String("sticky folder") ? 01777 : 0777;
        QCOMPARE(chmod(encodedAbove.constData(), mode), 0);
    } else if (change == QLatin1String("folder file")) {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    } else if (change == QLatin1String("foreign file")) {
        QCOMPARE(chown(encodedFile.constData(), kNobody, kNobody), 0);
    } else if (change == QLatin1String("foreign folder")) {
        QCOMPARE(chown(encodedAbove.constData(), kNobody, kNobody), 0);
    } else {
        // The folder moves aside and a link takes its old name, so the path still leads to the
        // same file. The one difference is who owns the link.
        const QString moved = dir.filePath(QStringLiteral("moved"));
        QVERIFY(QFile::rename(above, moved));
        QVERIFY(QFile::link(moved, above));
        QCOMPARE(lchown(encodedAbove.constData(), kNobody, kNobody), 0);
    }
    // Taken after the change and before the writes. When a folder stands in the file's place there
    // are no bytes to keep, and the comparison at the end is left out.
    const QByteArray before = QFileInfo(file).isFile() ? [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }() : QByteArray();

    // Starts counting after the store is open and the path has been changed, so it sees just the
    // refusals of the two writes below.
    QSignalSpy refused(&store, &SettingsPreferenceStore::refused);
    store.write(QStringLiteral("usuario"), QStringLiteral("42"));
    store.write(QStringLiteral("correo"), QStringLiteral("ana@x.mx"));
    // Holds in both outcomes: a refused write still changes the value that this run sees.
    QCOMPARE(store.text(QStringLiteral("usuario")), QStringLiteral("42"));
    if (refusal.isEmpty()) {
        QCOMPARE(refused.size(), 0);
        QVERIFY(store.flush());
        QCOMPARE(modeOf(file), mode_t(0600));
        // Read by a fresh store, since the first one would give 42 from memory even if nothing had
        // reached the file.
        QCOMPARE(SettingsPreferenceStore(file).text(QStringLiteral("usuario")),
                 QStringLiteral("42"));
        return;
    }
    const QString expected = refusal.arg(dir.path());
    QCOMPARE(refused.size(), 1); // one console line, however many writes follow
    QCOMPARE(refused.first().first().toString(), expected);
    QCOMPARE(store.refusal(), expected);
    QVERIFY(!store.flush());
    QCOMPARE(store.text(QStringLiteral("correo")), QStringLiteral("ana@x.mx"));
    if (QFileInfo(file).isFile()) {
        QFile left(file);
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), before);
    }
}

// The real executable, started twice in one user session (its own runtime folder): the second
// start ends at once with one console line, the first goes on. A first start that was killed
// leaves its socket file, and the next start is the first again.
void TestHost::aSecondStartOfTheAppHandsOverAndEnds() {
    QTemporaryDir runtime;
    // Starts from the real environment, because the program may need library paths and the like,
    // and then replaces what would tie it to the user's session.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("c")));
    // No display is needed. The bus address further down names a socket that does not exist, so
    // the started programs cannot reach the real session's services.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("no-bus")));
    const auto start = [&environment](QProcess& process) {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUELVAN_DESKTOP_EXE), QStringList());
    };
    // Whether a process listens on the app's socket: a connection taken (which asks it to
    // come to the front) rather than refused.
    const QByteArray socket =
        QFile::encodeName(runtime.filePath(QStringLiteral("quelvan-desktop.socket")));
    const auto listening = [&socket] {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, which supplies the null byte after the copied path. The path has
        // to be shorter than sun_path, so the runtime folder must not have a very long name.
        memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
        // The leading colons are needed: the name socket alone means the path held above, not the
        // system call.
        const int knock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool taken =
            ::connect(knock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(knock);
        return taken;
    };

    QProcess first;
    start(first);
    // Polls until the first start accepts connections. Only then is it certain to have claimed the
    // session, and a second start any earlier could become the first itself.
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 30000);
    QProcess second;
    QSignalSpy secondEnded(&second, &QProcess::finished);
    start(second);
    QVERIFY(secondEnded.wait(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(second.readAllStandardOutput()),
             QStringLiteral("La aplicación ya está abierta: se trae su ventana al frente.\n"));
    // The first start has to survive both the knocks of the wait above and the handover from the
    // second.
    QCOMPARE(first.state(), QProcess::Running);

    QSignalSpy firstEnded(&first, &QProcess::finished);
    // Ends the process with SIGKILL, which it cannot catch, so it has no chance to remove its
    // socket file.
    first.kill();
    QVERIFY(firstEnded.wait(30000));
    QVERIFY(QFile::exists(QFile::decodeName(socket)));
    // The file is there but nobody answers: connecting to a socket file without a listener is
    // refused. This is the state the next start has to recover from.
    QVERIFY(!listening());
    QProcess next;
    start(next);
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 30000);
    // Takes the part of another start from inside the test, to check the role and the handover
    // directly. It needs the same folder and name that the app uses, and has to come after the app
    // is listening.
    SingleInstance probe(runtime.path(), QStringLiteral("quelvan-desktop"));
    QCOMPARE(probe.role(), SingleInstance::Role::Second);
    QVERIFY(probe.handedOver());
    QSignalSpy nextEnded(&next, &QProcess::finished);
    // Stopped and waited for, so that no program outlives the test or still uses the temporary
    // runtime folder when it is removed.
    next.kill();
    QVERIFY(nextEnded.wait(30000));
}

// Supplies main() with the application object that the widgets in these tests need. The generated
// file below has to be included here because a class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_MAIN(TestHost)
#include "tst_host.moc"
