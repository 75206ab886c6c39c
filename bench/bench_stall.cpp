// The longest stall of the event loop while a Completo screen takes a photo, against the real
// demo service. The demo service runs on free loopback ports with a state folder of its own; the
// bench signs in as the demo employee of mode "1" and stores the session as the login screen
// would. A 1 ms timer measures the gaps between its ticks. Three cameras, one after the other:
//
//  1. The still-image camera serving a 1920 × 1080 PNG; each run takes the photo, confirms and
//     uploads it, and closes the notice. Target: every stall under 50 ms.
//  2. and 3. The Qt camera adapter on a camera of the bench's own that hands over a decoded
//     1920 × 1080, then 3840 × 2160 frame at each capture, as QtMultimedia does; each run takes
//     the photo and cancels the confirmation. Targets: every stall from the tap until the
//     confirmation is shown under 16 ms (one frame at 60 Hz), and the frame's way from the
//     camera to the written photo file ("capture to file", median) at most 1.5 times the
//     scaling, encoding and writing of the 400-pixel photo alone (saveUiImageAsFile on the same
//     frame on a thread of the global pool, as the screen runs it; median, timed between the
//     runs).
//
// For comparison, measured in the same run: the idle loop; for the still-image camera the photo
// preparation done inline on the UI thread; for the adapter the frame PNG-encoded on the UI
// thread, as the adapter did before it handed frames over. For each stall the UI thread's own
// CPU time within it is printed too: on a loaded machine a stall with almost none is the thread
// waiting for a processor, not work of the app. QUELVAN_BENCH_TRACE=N also names every event
// whose delivery took over N ms (N=1: over 30 ms).
//
// Then the hostile texts (hostile_texts.h): a 1 MiB answer in every text the app shows, each
// shown with every stall under 100 ms.
//
// Usage: bench_stall [--demo PATH] [--runs N] [--texts [NAME]] [--pictures]
//   PATH: the demo-service executable (default: the one built with this tree, or the
//   QUELVAN_DEMO_SERVICE environment variable).
//   --texts [NAME]: the hostile texts alone (no demo service needed), or those whose name holds
//   NAME.
//   --pictures: alone, the resident memory that decoding the pictures of picture_bombs.h takes.
// Exits with 0 when every target is met, 1 when one is not, 2 on a setup failure.

#include "app/app.h"
#include "bench_services.h"
#include "bench_support.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/photo.h"
#include "core/platform/folder_service.h"
#include "core/platform/geolocation_service.h"
#include "core/platform/url_opener.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "host/qt_camera_service.h"
#include "host/settings_preference_store.h"
#include "host/still_image_camera_service.h"
#include "hostile_texts.h"
#include "network/curl_http_transport.h"
#include "picture_bombs.h"
#include "registration/avisero.h"
#include "registration/image_button.h"
#include "registration/registration_screen.h"
#include "registration/registration_view.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/platform/platform_services.h"
#include "ui/shell.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <vector>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {
constexpr double kStillTargetMs = 50.0;
constexpr double kAdapterTargetMs = 16.0;
constexpr double kToFileTargetRatio = 1.5;

// --- Services of the bench ---------------------------------------------------------------------

class FixedGeolocation : public GeolocationService {
public:
    void isLocationServiceEnabled(QObject* context, std::function<void(bool)> done) override {
        QTimer::singleShot(0, context, [done] { done(true); });
    }
    void checkPermission(QObject* context, std::function<void(LocationPermission)> done) override {
        QTimer::singleShot(0, context, [done] { done(LocationPermission::WhileInUse); });
    }
    void
    getCurrentPosition(LocationAccuracy, int, QObject* context,
                       std::function<void(std::optional<GeoPosition>, QString)> done) override {
        QTimer::singleShot(0, context, [done] { done(GeoPosition{19.4326, -99.1332}, QString()); });
    }
};

// A camera whose still captures hand over one decoded frame, as QtMultimedia hands over the
// frame its stack has decoded: on the event loop, on the interface thread. `handedOver` runs
// just before the frame leaves the camera.
class FrameCamera : public OpenedCamera {
public:
    FrameCamera(QImage frame, std::function<void()> handedOver)
        : m_frame(std::move(frame)), m_handedOver(std::move(handedOver)) {}
    void start() override {
        QTimer::singleShot(0, this, [this] { emit activeChanged(true); });
    }
    bool isReadyForCapture() const override { return true; }
    int capture(QString*) override {
        const int id = ++m_captures;
        QTimer::singleShot(0, this, [this, id] {
            m_handedOver();
            emit frameCaptured(id, m_frame);
        });
        return id;
    }

private:
    QImage m_frame;
    std::function<void()> m_handedOver;
    int m_captures = 0;
};

// One camera, the FrameCamera.
class FrameCameras : public CameraDevices {
public:
    FrameCameras(QImage frame, std::function<void()> handedOver)
        : m_frame(std::move(frame)), m_handedOver(std::move(handedOver)) {}
    QStringList ids() const override { return {QStringLiteral("synthetic")}; }
    QString defaultId() const override { return QStringLiteral("synthetic"); }
    std::unique_ptr<OpenedCamera> open(const QString&, QVideoSink*, QString*) override {
        return std::make_unique<FrameCamera>(m_frame, m_handedOver);
    }

private:
    QImage m_frame;
    std::function<void()> m_handedOver;
};

// --- Measuring -----------------------------------------------------------------------------------

// The gaps between the ticks of a 1 ms timer: the loop's longest stall while it runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            const double cpu = threadCpuMs();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestCpu = cpu - m_lastCpu;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start() {
        m_longest = 0;
        m_longestCpu = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    // The UI thread's own CPU time within the longest gap: near the gap, the thread was busy;
    // near zero, it was waiting for a processor.
    double longestCpu() const { return m_longestCpu; }
    double stop() {
        m_timer.stop();
        // A stall that is still going on counts too.
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last);
        return m_longest;
    }

private:
    static double threadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_lastCpu = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
};

// Names every event whose delivery took longer than a threshold: what stalled the loop.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = clock.nsecsElapsed() / 1e6;
        if (m_traceMs > 0 && ms > m_traceMs) {
            std::printf("  slow event: %.1f ms, depth %d, %s \"%s\", event type %d\n", ms, m_depth,
                        receiver ? receiver->metaObject()->className() : "?",
                        receiver ? qPrintable(receiver->objectName()) : "", int(type));
        }
        return result;
    }
    // Events slower than this are named; 0 names none.
    void setTracing(double ms) { m_traceMs = ms; }

private:
    int m_depth = 0;
    double m_traceMs = 0;
};

// --- Set-up ----------------------------------------------------------------------------------

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString demoPath(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--demo"));
    if (at >= 0 && at + 1 < args.size())
        return args[at + 1];
    const QString env = qEnvironmentVariable("QUELVAN_DEMO_SERVICE");
    if (!env.isEmpty())
        return env;
#ifdef QUELVAN_DEMO_SERVICE
    return QStringLiteral(QUELVAN_DEMO_SERVICE);
#else
    return QString();
#endif
}

int runsFrom(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--runs"));
    return at >= 0 && at + 1 < args.size() ? std::max(1, args[at + 1].toInt()) : 5;
}

ModalDialog* topDialog(Navigator& navigator) {
    return qobject_cast<ModalDialog*>(navigator.top());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApplication application(argc, argv);
    if (qEnvironmentVariableIsSet("QUELVAN_BENCH_TRACE")) {
        const int ms = qEnvironmentVariableIntValue("QUELVAN_BENCH_TRACE");
        application.setTracing(ms > 1 ? ms : 30);
    }
    const QStringList args = application.arguments();
    const int runs = runsFrom(args);
    if (args.contains(QStringLiteral("--pictures")))
        return measurePictureBombs(runs);
    if (const qsizetype texts = args.indexOf(QStringLiteral("--texts")); texts >= 0)
        return measureHostileTexts(
            runs, args.value(texts + 1).startsWith(u'-') ? QString() : args.value(texts + 1));

    const QString demo = demoPath(args);
    if (demo.isEmpty() || !QFile::exists(demo)) {
        std::fprintf(stderr, "demo-service not found (--demo PATH or QUELVAN_DEMO_SERVICE)\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;

    // The demo service on two free loopback ports, with a state folder of its own.
    const quint16 httpPort = freePort();
    quint16 httpsPort = freePort();
    while (httpsPort == httpPort)
        httpsPort = freePort();
    QProcess service;
    service.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_LINUX
    // The service ends with the bench, even when the bench does not end normally.
    service.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QByteArray serviceOut;
    QObject::connect(&service, &QProcess::readyReadStandardOutput, &service,
                     [&] { serviceOut += service.readAllStandardOutput(); });
    service.start(demo, {QStringLiteral("--http-port"), QString::number(httpPort),
                         QStringLiteral("--https-port"), QString::number(httpsPort),
                         QStringLiteral("--state"), dir.filePath(QStringLiteral("demo-state"))});
    auto stopService = [&service] {
        if (service.state() != QProcess::NotRunning) {
            service.terminate();
            if (!service.waitForFinished(5000))
                service.kill();
        }
    };
    if (!bench::runUntil([&] { return serviceOut.contains("https://"); }, 20000)) {
        std::fprintf(stderr, "the demo service did not start: %s\n",
                     service.readAllStandardError().constData());
        stopService();
        return 2;
    }

    ServiceConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.httpPort = httpPort;
    config.httpsPort = httpsPort;
    config.caFile = dir.filePath(QStringLiteral("demo-state/ca.pem"));
    {
        QFile ca(config.caFile);
        if (ca.open(QIODevice::ReadOnly))
            config.extraCertificates = ca.readAll();
    }

    // Sign in as the demo employee of mode "1" and store the session as the login screen does.
    SettingsPreferenceStore preferences(dir.filePath(QStringLiteral("settings.ini")));
    {
        ServiceClient client(config, std::make_unique<CurlHttpTransport>());
        std::optional<QString> answer;
        client.postForm(paths::signIn,
                        {{QStringLiteral("correo"), QStringLiteral("ana.lopez@aurora.demo")},
                         {QStringLiteral("pass"), QStringLiteral("demo123")},
                         {QStringLiteral("idemp"), QStringLiteral("100")}},
                        Timing::Timed, &client, [&answer](HttpResult result) {
                            answer =
                                decodeText(result.body, result.contentType).value_or(QString());
                        });
        bench::runUntil([&] { return answer.has_value(); }, 20000);
        const QStringList fields = answer.value_or(QString()).split(QStringLiteral("##"));
        if (fields.size() < 11 || fields[0] != QLatin1String("1") ||
            fields[8] != QLatin1String("1")) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(answer.value_or(QString())));
            stopService();
            return 2;
        }
        preferences.write(keys::usuario, fields[1]);
        preferences.write(keys::tipo_checador, fields[8]);
        preferences.write(keys::sucursal, fields[10]);
        preferences.write(keys::nsucursal, QStringLiteral("Aurora Centro"));
        preferences.flush();
    }

    // The still-image camera serves a 1920 × 1080 PNG; the adapter's cameras hand over decoded
    // frames of 1920 × 1080 and 3840 × 2160.
    const QImage frame1080 = bench::syntheticCapture({1920, 1080});
    const QImage frame2160 = bench::syntheticCapture({3840, 2160});
    const QString picture = dir.filePath(QStringLiteral("camara.png"));
    if (!frame1080.save(picture, "PNG")) {
        stopService();
        return 2;
    }
    const QByteArray pictureBytes = [&] {
        QFile file(picture);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString referenceFolder = dir.filePath(QStringLiteral("reference"));
    QDir().mkpath(referenceFolder);

    // When the adapter's camera handed its frame over, and when the screen held the written
    // photo file: the frame's way from the camera to the file.
    QElapsedTimer clock;
    clock.start();
    qint64 handedAt = -1;
    qint64 writtenAt = -1;
    auto handedOver = [&] { handedAt = clock.nsecsElapsed(); };

    StillImageCameraService stillCamera(picture);
    FrameCameras cameras1080(frame1080, handedOver);
    FrameCameras cameras2160(frame2160, handedOver);
    QtCameraService adapter1080(&cameras1080);
    QtCameraService adapter2160(&cameras2160);

    FixedGeolocation geolocation;
    TempFolder folder(dir.path());
    NoBrowser browser;
    // The app's console lines and errors are not the bench's output.
    Console console(nullptr, nullptr);
    const SystemClock today;

    struct Scenario {
        const char* name;
        CameraService* camera;
        QImage frame; // the adapter's frame; null for the still-image camera
    };
    const Scenario scenarios[] = {
        {"still-image camera, 1920x1080 PNG: capture, upload and notice", &stillCamera, QImage()},
        {"Qt camera adapter, 1920x1080 frame: capture", &adapter1080, frame1080},
        {"Qt camera adapter, 3840x2160 frame: capture", &adapter2160, frame2160},
    };

    // One scenario: a fresh app on the scenario's camera, its Completo screen, and a script of
    // steps run in the application's own event loop (exec) and checked by a coarse timer: no
    // spinning of the loop by the bench during the measured part.
    auto runScenario = [&](const Scenario& scenario) -> int {
        const bool adapter = !scenario.frame.isNull();
        PlatformServices services;
        services.camera = scenario.camera;
        services.geolocation = &geolocation;
        services.folder = &folder;
        services.preferences = &preferences;
        services.urlOpener = &browser;
        services.makeTransport = [](const ProxySettings&) {
            return std::make_unique<CurlHttpTransport>();
        };
        const App::Options options{.followApplicationState = false, .prepareWindow = false};
        QWidget view;
        view.resize(950, 750);
        App app(services, config, &view, today, options, &console);
        view.show();
        Navigator& nav = app.shell().navigator();
        auto* screen =
            qobject_cast<RegistrationScreen*>(nav.replaceRoute(QStringLiteral("/completo")));
        const bool ready =
            screen && bench::runUntil(
                          [&] {
                              return screen->findChild<RegistrationView*>("readyView") &&
                                     screen->state().hasPosition && screen->state().cameraId &&
                                     screen->state().macOSController;
                          },
                          20000);
        if (!ready) {
            std::fprintf(stderr, "the Completo screen did not get ready\n");
            return 2;
        }
        QObject::connect(screen, &RegistrationScreen::redrawn, &application, [&, screen] {
            if (handedAt >= 0 && writtenAt < 0 && !screen->state().heldPhoto.isEmpty())
                writtenAt = clock.nsecsElapsed();
        });

        struct Step {
            std::function<bool()> ready;
            std::function<void()> act;
        };
        std::vector<Step> steps;
        QElapsedTimer stepClock;
        auto after = [&stepClock](int ms) {
            return [&stepClock, ms] { return stepClock.elapsed() >= ms; };
        };
        auto now = [] { return true; };

        StallMeter meter;
        QElapsedTimer phase;
        double idleStall = 0, referenceStall = 0;
        bool referenceDone = false;
        double captureStall = 0, captureCpu = 0, captureMs = 0;
        double uploadStall = 0, uploadCpu = 0, uploadMs = 0;
        std::vector<double> captureStalls, uploadStalls, totals, busy, work, toFile, alone;
        std::atomic<double> aloneMs{-1};
        int exitCode = 0;
        auto confirmation = [&nav] { return topDialog(nav) && topDialog(nav)->button(1); };
        auto answered = [&nav] {
            // The notice of the demo company opens above the success message; anything else
            // is a failure.
            return qobject_cast<Avisero*>(nav.top()) ||
                   (topDialog(nav) && !topDialog(nav)->button(1) &&
                    !topDialog(nav)->text().startsWith(QStringLiteral("Tu ")));
        };
        auto backOnTheScreen = [&nav, screen] {
            return nav.top() == screen && screen->state().heldPhoto.isEmpty();
        };

        steps.push_back({after(500), [&] { meter.start(); }}); // the design and promotions settle
        steps.push_back({after(1000), [&] { idleStall = meter.stop(); }});
        // A reference of what the capture would cost on the UI thread: the still-image camera's
        // preparation done inline, or the adapter's former PNG encoding of the whole frame.
        steps.push_back({now, [&] {
                             meter.start();
                             QTimer::singleShot(0, &application, [&] {
                                 if (adapter) {
                                     QByteArray bytes;
                                     QBuffer buffer(&bytes);
                                     buffer.open(QIODevice::WriteOnly);
                                     scenario.frame.save(&buffer, "PNG");
                                 } else {
                                     const photo::LoadedImage loaded =
                                         photo::loadImage(pictureBytes);
                                     photo::saveUiImageAsFile(loaded.image, referenceFolder);
                                 }
                                 referenceDone = true;
                             });
                         }});
        steps.push_back({[&] { return referenceDone && stepClock.elapsed() >= 50; },
                         [&] { referenceStall = meter.stop(); }});
        for (int run = 0; run <= runs; ++run) { // run 0 warms up
            steps.push_back({now, [&] {
                                 handedAt = writtenAt = -1;
                                 meter.start();
                                 phase.start();
                                 screen->findChild<ImageButton*>("entryButton")->click();
                             }});
            if (adapter) {
                steps.push_back(
                    {confirmation, [&, run] {
                         captureStall = meter.stop();
                         captureCpu = meter.longestCpu();
                         captureMs = phase.elapsed();
                         const double file = (writtenAt - handedAt) / 1e6;
                         topDialog(nav)->button(1)->click(); // "Cancelar"
                         if (handedAt < 0 || writtenAt < 0) {
                             std::fprintf(stderr, "the photo did not come from the frame\n");
                             exitCode = 2;
                             QCoreApplication::exit(2);
                             return;
                         }
                         if (run == 0)
                             return;
                         captureStalls.push_back(captureStall);
                         totals.push_back(captureStall);
                         busy.push_back(captureCpu);
                         work.push_back(captureCpu);
                         toFile.push_back(file);
                         std::printf("run %d: capture %.0f ms (longest stall %.1f ms, UI thread "
                                     "busy %.1f ms of it), capture to file %.1f ms\n",
                                     run, captureMs, captureStall, captureCpu, file);
                     }});
                // The 400-pixel photo alone, on the same frame, between the measured parts, on a
                // thread of the global pool as the screen prepares it: there Qt scales on that
                // one thread, while from the UI thread it would spread the scaling over the pool.
                steps.push_back({backOnTheScreen, [&] {
                                     aloneMs = -1;
                                     QThreadPool::globalInstance()->start([&] {
                                         QElapsedTimer timer;
                                         timer.start();
                                         photo::saveUiImageAsFile(scenario.frame, referenceFolder);
                                         aloneMs = timer.nsecsElapsed() / 1e6;
                                     });
                                 }});
                steps.push_back({[&] { return aloneMs >= 0; },
                                 [&, run] {
                                     if (run > 0)
                                         alone.push_back(aloneMs);
                                 }});
                steps.push_back({after(300), [] {}});
                continue;
            }
            steps.push_back({confirmation, [&] {
                                 captureStall = meter.stop();
                                 captureCpu = meter.longestCpu();
                                 captureMs = phase.elapsed();
                                 meter.start();
                                 phase.start();
                                 topDialog(nav)->button(0)->click();
                             }});
            steps.push_back(
                {answered, [&, run] {
                     uploadStall = meter.stop();
                     uploadCpu = meter.longestCpu();
                     uploadMs = phase.elapsed();
                     auto* noticeScreen = qobject_cast<Avisero*>(nav.top());
                     if (!noticeScreen) {
                         std::fprintf(stderr, "no accepted record: %s\n",
                                      qPrintable(topDialog(nav)->text()));
                         exitCode = 2;
                         QCoreApplication::exit(2);
                         return;
                     }
                     noticeScreen->dismiss();
                     if (run == 0)
                         return;
                     captureStalls.push_back(captureStall);
                     uploadStalls.push_back(uploadStall);
                     totals.push_back(std::max(captureStall, uploadStall));
                     busy.push_back(captureStall >= uploadStall ? captureCpu : uploadCpu);
                     work.push_back(std::max(captureCpu, uploadCpu));
                     std::printf("run %d: capture %.0f ms (longest stall %.1f ms, UI "
                                 "thread busy %.1f ms of it), upload and notice %.0f ms "
                                 "(longest stall %.1f ms, busy %.1f ms)\n",
                                 run, captureMs, captureStall, captureCpu, uploadMs, uploadStall,
                                 uploadCpu);
                 }});
            steps.push_back({[&nav] { return topDialog(nav) != nullptr; },
                             [&nav] { topDialog(nav)->button(0)->click(); }});
            steps.push_back({backOnTheScreen, [] {}});
            steps.push_back({after(300), [] {}});
        }

        std::printf("\n%s\n", scenario.name);
        size_t current = 0;
        QTimer driver;
        driver.setInterval(2);
        QObject::connect(&driver, &QTimer::timeout, &application, [&] {
            if (current == steps.size()) {
                QCoreApplication::exit(0);
                return;
            }
            if (stepClock.elapsed() > 30000) {
                std::fprintf(stderr, "step %d did not complete\n", int(current));
                exitCode = 2;
                QCoreApplication::exit(2);
                return;
            }
            if (!steps[current].ready())
                return;
            const size_t step = current++;
            stepClock.start();
            steps[step].act();
        });
        stepClock.start();
        driver.start();
        QCoreApplication::exec();
        driver.stop();
        if (exitCode != 0 || totals.empty())
            return exitCode ? exitCode : 2;

        const double target = adapter ? kAdapterTargetMs : kStillTargetMs;
        const double worst = *std::max_element(totals.begin(), totals.end());
        const size_t at = size_t(std::max_element(totals.begin(), totals.end()) - totals.begin());
        std::printf("idle loop, 1 s: longest stall %.1f ms\n", idleStall);
        if (adapter) {
            std::printf("the frame PNG-encoded on the UI thread, as the adapter did before "
                        "(reference): stall %.1f ms\n",
                        referenceStall);
        } else {
            std::printf("photo preparation inline on the UI thread (reference): stall %.1f ms\n",
                        referenceStall);
            std::printf("capture: median of longest stalls %.1f ms\n",
                        bench::median(captureStalls));
            std::printf("upload:  median of longest stalls %.1f ms\n", bench::median(uploadStalls));
        }
        std::printf("median over the runs of the longest stall: %.1f ms\n", bench::median(totals));
        std::printf("longest event-loop stall %s, %d runs: %.1f ms (target < %.0f ms): %s\n",
                    adapter ? "from the tap to the confirmation" : "during a capture and an upload",
                    int(totals.size()), worst, target, worst < target ? "met" : "MISSED");
        std::printf("of that longest stall, the UI thread itself ran %.1f ms (the rest it "
                    "waited for a processor or the disk)\n",
                    busy[at]);
        std::printf("longest stretch of the app's own work on the UI thread within a stall: "
                    "%.1f ms\n",
                    *std::max_element(work.begin(), work.end()));
        bool met = worst < target;
        if (adapter) {
            const double file = bench::median(toFile);
            const double photoAlone = bench::median(alone);
            const double ratio = file / photoAlone;
            std::printf("capture to file: median %.1f ms; the 400-pixel photo alone (scale, "
                        "encode, write): median %.1f ms; ratio %.2f (target at most %.2f): %s\n",
                        file, photoAlone, ratio, kToFileTargetRatio,
                        ratio <= kToFileTargetRatio ? "met" : "MISSED");
            met = met && ratio <= kToFileTargetRatio;
        }
        return met ? 0 : 1;
    };

    int exitCode = 0;
    for (const Scenario& scenario : scenarios) {
        const int result = runScenario(scenario);
        if (result == 2) {
            stopService();
            return 2;
        }
        exitCode = std::max(exitCode, result);
    }
    stopService();
    return std::max(exitCode, measureHostileTexts(runs));
}
