// The longest stall of the event loop while a Completo screen takes a photo and sends the
// record, against the real demo service. The demo service runs on free loopback ports with a
// state folder of its own; the bench signs in as the demo employee of mode "1", stores the
// session as the login screen would, and drives the screen with a still-image camera serving a
// 1920 × 1080 PNG. A 1 ms timer measures the gaps between its ticks. Target: under 50 ms.
//
// For comparison, measured in the same run: the idle loop, and the same photo preparation done
// inline on the UI thread.
//
// Usage: bench_stall [--demo PATH] [--runs N]
//   PATH: the demo-service executable (default: the one built with this tree, or the
//   QUELVAN_DEMO_SERVICE environment variable).
// Exits with 0 when every run stays under the target, 1 when one does not, 2 on a setup failure.

#include "app/app.h"
#include "app/console.h"
#include "app/modal_dialog.h"
#include "app/navigator.h"
#include "app/platform/folder_service.h"
#include "app/platform/geolocation_service.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_opener.h"
#include "app/shell.h"
#include "host/settings_preference_store.h"
#include "host/still_image_camera_service.h"
#include "registration/avisero.h"
#include "registration/boton_imagen.h"
#include "registration/pantalla_registro.h"
#include "registration/photo.h"
#include "registration/vista_registro.h"
#include "session/preference_keys.h"
#include "session/service_client.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <vector>

namespace {
constexpr double kTargetMs = 50.0;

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

class TempFolder : public FolderService {
public:
    explicit TempFolder(QString path) : m_path(std::move(path)) {}
    QString temporaryPath() const override { return m_path; }

private:
    QString m_path;
};

class NoBrowser : public UrlOpener {
public:
    bool canOpen(const QUrl&) const override { return false; }
    bool open(const QUrl&) override { return false; }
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
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        // A stall that is still going on counts too.
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last);
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

// Runs the event loop until `done` holds or the time runs out. The bench's own driver; the app
// under measurement never waits like this.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void idle(int ms) {
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

// --- Set-up ----------------------------------------------------------------------------------

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Something like a camera picture: smooth gradients with sensor noise.
QImage capture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(1552);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(12));
            line[x] = qRgb((x * 255 / size.width() + noise) & 0xff,
                           (y * 255 / size.height() + noise) & 0xff, ((x + y) / 12 + noise) & 0xff);
        }
    }
    return image;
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int runs = runsFrom(args);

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
    if (!runUntil([&] { return serviceOut.contains("https://"); }, 20000)) {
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
            config.extraCertificates = QSslCertificate::fromData(ca.readAll(), QSsl::Pem);
    }

    // Sign in as the demo employee of mode "1" and store the session as the login screen does.
    SettingsPreferenceStore preferences(dir.filePath(QStringLiteral("settings.ini")));
    {
        ServiceClient client(config);
        std::optional<QString> answer;
        client.postForm(
            paths::ingresar,
            {{QStringLiteral("correo"), QStringLiteral("ana.lopez@aurora.demo")},
             {QStringLiteral("pass"), QStringLiteral("demo123")},
             {QStringLiteral("idemp"), QStringLiteral("100")}},
            true, &client, [&answer](HttpResult result) {
                answer =
                    ServiceClient::decodeText(result.body, result.contentType).value_or(QString());
            });
        runUntil([&] { return answer.has_value(); }, 20000);
        const QStringList fields = answer.value_or(QString()).split(QStringLiteral("##"));
        if (fields.size() < 11 || fields[0] != QLatin1String("1") ||
            fields[8] != QLatin1String("1")) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(answer.value_or(QString())));
            stopService();
            return 2;
        }
        preferences.write(keys::usuario, fields[1]);
        preferences.write(keys::tipoChecador, fields[8]);
        preferences.write(keys::sucursal, fields[10]);
        preferences.write(keys::nsucursal, QStringLiteral("Aurora Centro"));
        preferences.flush();
    }

    // The still-image camera serves a 1920 × 1080 PNG.
    const QString picture = dir.filePath(QStringLiteral("camara.png"));
    if (!capture({1920, 1080}).save(picture, "PNG")) {
        stopService();
        return 2;
    }
    const QByteArray pictureBytes = [&] {
        QFile file(picture);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    StillImageCameraService camera(picture);
    FixedGeolocation geolocation;
    TempFolder folder(dir.path());
    NoBrowser browser;
    PluginRegistry registry;
    registry.registerService(QString::fromLatin1(services::camera), &camera);
    registry.registerService(QString::fromLatin1(services::geolocation), &geolocation);
    registry.registerService(QString::fromLatin1(services::folder), &folder);
    registry.registerService(QString::fromLatin1(services::preferences), &preferences);
    registry.registerService(QString::fromLatin1(services::urlOpener), &browser);

    Console console(nullptr); // the app's console lines are not the bench's output
    ErrorLog errors(nullptr);
    QWidget view;
    view.resize(950, 750);
    App::Options options;
    options.followApplicationState = false;
    options.prepareWindow = false;
    int exitCode = 0;
    {
        App app(registry, config, &view, options, &console, &errors);
        view.show();
        Navigator& nav = app.shell().navigator();
        auto* screen =
            qobject_cast<PantallaRegistro*>(nav.replaceRoute(QStringLiteral("/completo")));
        const bool ready =
            screen && runUntil(
                          [&] {
                              return screen->vista() && screen->estado().ubicacionLista &&
                                     screen->estado().camaraId && screen->estado().macOSController;
                          },
                          20000);
        if (!ready) {
            std::fprintf(stderr, "the Completo screen did not get ready\n");
            stopService();
            return 2;
        }
        idle(500); // the promotions strip and the design settle

        StallMeter meter;
        meter.start();
        idle(1000);
        const double idleStall = meter.stop();

        // The same preparation inline, on the UI thread, as a reference.
        meter.start();
        QTimer::singleShot(0, [&] {
            const photo::LoadedImage loaded = photo::loadImage(pictureBytes);
            photo::saveUiImageAsFile(loaded.image, dir.path());
        });
        idle(300);
        const double inlineStall = meter.stop();

        std::vector<double> captureStalls, uploadStalls, totals;
        for (int run = 0; run <= runs; ++run) { // run 0 warms up
            meter.start();
            QElapsedTimer phase;
            phase.start();
            screen->vista()->entrada()->click();
            if (!runUntil([&] { return topDialog(nav) && topDialog(nav)->button(1); }, 20000)) {
                std::fprintf(stderr, "no confirmation\n");
                exitCode = 2;
                break;
            }
            const double captureStall = meter.stop();
            const double captureMs = phase.elapsed();

            meter.start();
            phase.start();
            topDialog(nav)->button(0)->click();
            // The message, then the notice of the demo company above it.
            const bool answered = runUntil(
                [&] {
                    return qobject_cast<Avisero*>(nav.top()) ||
                           (topDialog(nav) && !topDialog(nav)->button(1) &&
                            !topDialog(nav)->text().startsWith(QStringLiteral("Tu ")));
                },
                20000);
            const double uploadStall = meter.stop();
            const double uploadMs = phase.elapsed();
            auto* notice = qobject_cast<Avisero*>(nav.top());
            if (!answered || !notice) {
                std::fprintf(stderr, "no accepted record: %s\n",
                             topDialog(nav) ? qPrintable(topDialog(nav)->text()) : "no answer");
                exitCode = 2;
                break;
            }
            notice->cerrar();
            runUntil([&] { return topDialog(nav) != nullptr; }, 5000);
            topDialog(nav)->button(0)->click();
            runUntil([&] { return nav.top() == screen && screen->estado().fotoRetenida.isEmpty(); },
                     5000);
            idle(300);
            if (run == 0)
                continue;
            captureStalls.push_back(captureStall);
            uploadStalls.push_back(uploadStall);
            totals.push_back(std::max(captureStall, uploadStall));
            std::printf("run %d: capture %.0f ms (longest stall %.1f ms), upload and notice "
                        "%.0f ms (longest stall %.1f ms)\n",
                        run, captureMs, captureStall, uploadMs, uploadStall);
        }

        if (exitCode == 0 && !totals.empty()) {
            const double worst = *std::max_element(totals.begin(), totals.end());
            std::printf("idle loop, 1 s: longest stall %.1f ms\n", idleStall);
            std::printf("photo preparation inline on the UI thread (reference): stall %.1f ms\n",
                        inlineStall);
            std::printf("capture: median of longest stalls %.1f ms\n", median(captureStalls));
            std::printf("upload:  median of longest stalls %.1f ms\n", median(uploadStalls));
            std::printf("longest event-loop stall during a capture and an upload, %d runs: "
                        "%.1f ms (target < %.0f ms): %s\n",
                        int(totals.size()), worst, kTargetMs, worst < kTargetMs ? "met" : "MISSED");
            exitCode = worst < kTargetMs ? 0 : 1;
        }
    }
    stopService();
    return exitCode;
}
