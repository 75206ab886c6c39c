// What the login screen comes up without. Its first picture, the spinner, is painted before
// the app's fonts are registered (registering reads the system's whole font list). The device
// module (camera and positioning) stays closed until its first use: the login form comes up
// and paints without QtMultimedia, QtPositioning or the module in the process; the first call
// of the camera or the geolocation service opens it. A device module that cannot be opened
// leaves both devices unavailable with one console line; nothing crashes.
//
// This test links the app and the host as the executable does, without the adapters
// themselves, so that the process maps are the app's own.

#include "app/app.h"
#include "core/clock.h"
#include "core/console.h"
#include "host/lazy_device_services.h"
#include "host/lazy_transport.h"
#include "host/main_window.h"
#include "host/native_platform_services.h"
#include "ui/platform/platform_services.h"
#include "ui/theme.h"

#include <functional>
#include <memory>
#include <optional>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kBoundMs = 30000;

// The shared objects mapped into this process whose file name holds one of `names`.
QStringList mappedLibraries(const QStringList& names) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read /proc/self/maps)")};
    QStringList found;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        for (const QString& name : names) {
            if (path.contains(name) && !found.contains(path))
                found << path;
        }
    }
    return found;
}

// What the login form must come up without.
const QStringList kDeviceLibraries = {
    QStringLiteral("libQt6Multimedia"), QStringLiteral("libQt6Positioning"),
    QStringLiteral("quelvan-devices"), QStringLiteral("libpulse"), QStringLiteral("libgst")};

// The transport's libraries, which come with the network module on the first request.
const QStringList kNetworkLibraries = {QStringLiteral("libQt6Network"),
                                       QStringLiteral("quelvan-network"), QStringLiteral("libcurl"),
                                       QStringLiteral("libssl")};

// Sends one GET through `transport` to a port where nothing listens, and waits for its answer;
// none when it came inside the call or not at all.
std::optional<HttpResult> sendOne(HttpTransport& transport, QObject* context,
                                  const QUrl& url = QUrl(QStringLiteral("http://127.0.0.1:9/"))) {
    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(kBoundMs);
    request.maxAnswerBytes = 1024;
    std::optional<HttpResult> answer;
    transport.send(request, context, [&answer](HttpResult result) { answer = result; });
    const bool answeredInside = answer.has_value();
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, kBoundMs) || answeredInside)
        return std::nullopt;
    return answer;
}

// Notes the first paint of a widget with this object name or class name, and runs `onPaint`
// as it begins.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString name, std::function<void()> onPaint = {})
        : m_name(std::move(name)), m_onPaint(std::move(onPaint)) {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted &&
            (watched->objectName() == m_name ||
             QLatin1String(watched->metaObject()->className()) == m_name)) {
            m_painted = true;
            if (m_onPaint)
                m_onPaint();
        }
        return false;
    }

private:
    QString m_name;
    std::function<void()> m_onPaint;
    bool m_painted = false;
};
} // namespace

class TestDeviceModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void loginFormPaintsWithoutTheDeviceModule();
    void firstUseOpensTheModule();
    void moduleThatCannotBeOpenedLeavesTheDevicesUnavailable_data();
    void moduleThatCannotBeOpenedLeavesTheDevicesUnavailable();
    void moduleOfAnotherVersionIsRefusedUnopened();
    void firstRequestOpensTheNetworkModule();
    void theNetworkModuleTakesTheSitesProxy();
    void networkModuleThatCannotBeOpenedFailsEachRequest_data();
    void networkModuleThatCannotBeOpenedFailsEachRequest();

private:
    QTemporaryDir m_dir;
    Console m_console{nullptr};
    const SystemClock m_clock;
    QStringList m_lines;
    std::unique_ptr<MainWindow> m_window;
    PlatformServices m_services;
    std::unique_ptr<App> m_app;
};

void TestDeviceModule::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The platform devices, as employees run the app.
    qunsetenv("QUELVAN_STILL_CAMERA");
    qunsetenv("QUELVAN_NMEA_LOG");
    connect(&m_console, &Console::lineWritten, this, [this](const QString& l) { m_lines << l; });
}

void TestDeviceModule::cleanupTestCase() {
    m_app.reset();
    m_window.reset();
}

void TestDeviceModule::loginFormPaintsWithoutTheDeviceModule() {
    const QStringList& modules = kDeviceLibraries;
    QVERIFY2(mappedLibraries(modules).isEmpty(), qPrintable(mappedLibraries(modules).join('\n')));

    // The family that the regular font's name stands for when the spinner is painted: the
    // name itself as long as the fonts are not registered.
    QString regularFontAtSpinner;
    FirstPaint spinner(QStringLiteral("Spinner"), [&regularFontAtSpinner] {
        regularFontAtSpinner = QFont::substitute(theme::regularFamily);
    });
    FirstPaint paint(QStringLiteral("homeForm"));
    m_window = std::make_unique<MainWindow>();
    registerGeneratedPlugins(m_services, m_window.get(), &m_console);
    m_app = quelvanMain(m_services, m_window->contentView(), m_clock);
    QTRY_VERIFY_WITH_TIMEOUT(paint.painted(), kBoundMs);
    QVERIFY(spinner.painted());
    QCOMPARE(regularFontAtSpinner, theme::regularFamily);
    // By the form's picture the name stands for the app's own face.
    QCOMPARE(QFont::substitute(theme::regularFamily).toLower(), QStringLiteral("roboto"));

    // Nor the SVG renderer: the form's icons are kept drawn.
    const QStringList mapped =
        mappedLibraries(modules + kNetworkLibraries + QStringList{QStringLiteral("libQt6Svg")});
    QVERIFY2(mapped.isEmpty(), qPrintable(mapped.join('\n')));
    auto* camera = qobject_cast<LazyCameraService*>(m_services.camera);
    auto* geolocation = qobject_cast<LazyGeolocationService*>(m_services.geolocation);
    QVERIFY(camera);
    QVERIFY(geolocation);
    QVERIFY(!camera->camera());
    QVERIFY(!geolocation->geolocation());
}

void TestDeviceModule::firstUseOpensTheModule() {
    QVERIFY(m_app);
    auto* geolocation = qobject_cast<LazyGeolocationService*>(m_services.geolocation);
    auto* camera = qobject_cast<LazyCameraService*>(m_services.camera);
    QVERIFY(geolocation && camera);

    bool permissionAnswered = false;
    geolocation->checkPermission(this, [&](LocationPermission) { permissionAnswered = true; });
    QVERIFY(geolocation->geolocation());
    QTRY_VERIFY_WITH_TIMEOUT(permissionAnswered, kBoundMs);
    QVERIFY2(!mappedLibraries({QStringLiteral("libQt6Positioning")}).isEmpty(),
             "QtPositioning is not mapped after the first position call");

    bool listed = false;
    camera->listCameras(this, [&](QStringList, QString) { listed = true; });
    QVERIFY(camera->camera());
    QTRY_VERIFY_WITH_TIMEOUT(listed, kBoundMs);
    QVERIFY(!mappedLibraries({QStringLiteral("quelvan-devices")}).isEmpty());
    QVERIFY(!mappedLibraries({QStringLiteral("libQt6Multimedia")}).isEmpty());
    // Found where it was built, next to the app library: no line about it.
    QVERIFY2(m_lines.isEmpty(), qPrintable(m_lines.join('\n')));
}

void TestDeviceModule::moduleThatCannotBeOpenedLeavesTheDevicesUnavailable_data() {
    QTest::addColumn<QString>("path");
    const QString notALibrary = m_dir.filePath(QStringLiteral("quelvan-devices.so"));
    QFile file(notALibrary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a shared object\n");
    file.close();
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing/quelvan-devices.so"));
    QTest::newRow("not a library") << notALibrary;
    QTest::newRow("a program, no module") << QCoreApplication::applicationFilePath();
    QTest::newRow("another version") << QStringLiteral(QUELVAN_OTHER_VERSION_MODULE);
}

void TestDeviceModule::moduleThatCannotBeOpenedLeavesTheDevicesUnavailable() {
    QFETCH(QString, path);
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });
    DeviceModuleLoader loader(path, &console);
    LazyCameraService camera(&loader);
    LazyGeolocationService geolocation(&loader);

    struct Answers {
        int count = 0;
        QStringList cameras{QStringLiteral("unset")};
        QString cameraError;
        bool enabled = true;
        LocationPermission permission = LocationPermission::Always;
        bool hasPosition = true;
        QString positionError;
    } answers;
    camera.listCameras(this, [&answers](QStringList ids, QString error) {
        ++answers.count;
        answers.cameras = ids;
        answers.cameraError = error;
    });
    geolocation.isLocationServiceEnabled(this, [&answers](bool enabled) {
        ++answers.count;
        answers.enabled = enabled;
    });
    geolocation.checkPermission(this, [&answers](LocationPermission permission) {
        ++answers.count;
        answers.permission = permission;
    });
    geolocation.getCurrentPosition(LocationAccuracy::High, 0, this,
                                   [&answers](std::optional<GeoPosition> position, QString error) {
                                       ++answers.count;
                                       answers.hasPosition = position.has_value();
                                       answers.positionError = error;
                                   });
    // Answered on the event loop, never inside the call.
    QCOMPARE(answers.count, 0);
    QTRY_COMPARE_WITH_TIMEOUT(answers.count, 4, kBoundMs);
    QVERIFY(answers.cameras.isEmpty());
    QCOMPARE(answers.cameraError, QStringLiteral("la cámara no está disponible"));
    QVERIFY(!answers.enabled);
    QCOMPARE(answers.permission, LocationPermission::UnableToDetermine);
    QVERIFY(!answers.hasPosition);
    QCOMPARE(answers.positionError, QStringLiteral("el servicio de ubicación no está disponible"));

    QWidget parent;
    CameraPreview* preview = camera.createPreview(&parent);
    QVERIFY(preview);
    QSignalSpy unavailable(preview, &CameraPreview::unavailable);
    preview->setCameraId(QString());
    QVERIFY(unavailable.wait(kBoundMs));
    QVERIFY(!loader.isLoaded());

    // One line for the whole run, naming the module and the reason.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral("módulo de dispositivos")),
             qPrintable(lines.first()));
    QVERIFY(!loader.error().isEmpty());
}

// The module's metadata names the app's version it was built with; one of another version is
// refused from its metadata alone, before its code or its libraries come in.
void TestDeviceModule::moduleOfAnotherVersionIsRefusedUnopened() {
    const QString path = QStringLiteral(QUELVAN_OTHER_VERSION_MODULE);
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });
    DeviceModuleLoader loader(path, &console);
    QVERIFY(!loader.module());
    QVERIFY(!loader.module()); // tried once
    QCOMPARE(lines, QStringList{QStringLiteral("No se pudo cargar el módulo de dispositivos %1: "
                                               "versión 0.9, se esperaba %2. La cámara y la "
                                               "ubicación no están disponibles.")
                                    .arg(path, DeviceModuleLoader::appVersion())});
    QCOMPARE(mappedLibraries({QStringLiteral("other-version-module")}), QStringList());

    // The module built with the app carries the app's version and opens.
    QCOMPARE(DeviceModuleLoader::appVersion(), QStringLiteral(QUELVAN_APP_VERSION));
}

void TestDeviceModule::firstRequestOpensTheNetworkModule() {
    QVERIFY(m_services.makeTransport);
    const std::unique_ptr<HttpTransport> made = m_services.makeTransport(ProxySettings{});
    auto* transport = qobject_cast<LazyTransport*>(made.get());
    QVERIFY(transport);
    QVERIFY(!transport->transport());
    const std::optional<HttpResult> answer = sendOne(*transport, this);
    QVERIFY(answer);
    QVERIFY(!answer->answered());
    QVERIFY(transport->transport());
    QVERIFY(!mappedLibraries({QStringLiteral("quelvan-network")}).isEmpty());
    QVERIFY2(m_lines.isEmpty(), qPrintable(m_lines.join('\n')));
}

// The site's proxy reaches the module's transport: a request for a name that does not resolve
// goes to the proxy, here one where nothing listens, which the failure names.
void TestDeviceModule::theNetworkModuleTakesTheSitesProxy() {
    ProxySettings proxies;
    proxies.proxy = QStringLiteral("http://127.0.0.1:9");
    proxies.proxyLocked = true; // whatever the environment names
    const std::unique_ptr<HttpTransport> made = m_services.makeTransport(proxies);
    QVERIFY(made);
    const std::optional<HttpResult> answer =
        sendOne(*made, this, QUrl(QStringLiteral("https://reloj.invalid/")));
    QVERIFY(answer);
    QCOMPARE(answer->cause, HttpResult::Cause::ProxyUnreachable);
    QCOMPARE(answer->proxy, QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(answer->host, QStringLiteral("reloj.invalid"));
}

void TestDeviceModule::networkModuleThatCannotBeOpenedFailsEachRequest_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing/quelvan-network.so"));
    QTest::newRow("a program, no module") << QCoreApplication::applicationFilePath();
    QTest::newRow("another version") << QStringLiteral(QUELVAN_OTHER_VERSION_MODULE);
    // The device module is a module of this version, but not the network's.
    QTest::newRow("another module") << DeviceModuleLoader::defaultPath();
}

void TestDeviceModule::networkModuleThatCannotBeOpenedFailsEachRequest() {
    QFETCH(QString, path);
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, this, [&lines](const QString& l) { lines << l; });
    NetworkModuleLoader loader(path, &console);
    LazyTransport transport(&loader, ProxySettings{});
    for (int request = 0; request < 2; ++request) {
        const std::optional<HttpResult> answer = sendOne(transport, this);
        QVERIFY(answer);
        QCOMPARE(answer->outcome, HttpResult::Outcome::Failed);
        QCOMPARE(answer->error, QStringLiteral("el módulo de red no está disponible"));
    }
    QVERIFY(!transport.transport());
    // One line for the whole run, naming the module and the reason.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(QStringLiteral("módulo de red")), qPrintable(lines.first()));
}

QTEST_MAIN(TestDeviceModule)
#include "tst_device_module.moc"
