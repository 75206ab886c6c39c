// Resident memory over a working day: the Completo screen (photo and position) records again
// and again against the loopback test service, as an employee would. Each record takes the
// photo from the still-image camera (a 1920 × 1080 PNG, decoded, scaled and encoded on a worker
// thread), is confirmed and uploaded over HTTPS; the service answers "1", and the notice that
// follows shows a 1920 × 1080 JPEG fetched over plain http on loopback and decoded on the image
// loader's thread. The notice and the success message are closed, and the screen is back on its
// live camera before the next record.
//
// Resident memory (VmRSS) is read at the ready view, before the first record, and after each
// record once the screen is back and the event loop has settled. Targets: every reading after
// a record within 1.2 times the ready view, and no growth per record after the warm-up: the
// slope of a least-squares line over records 10 to the last, of the resident memory and of the
// heap in use alone (mallinfo2), each at most kGrowthTargetKiB per record. The heap's slope
// tells memory the program still holds from memory the allocator keeps. Also printed: what the
// allocator keeps (in use, free but kept in the arenas, mapped on its own) at the ready view and
// at the end.
//
// Usage: bench_soak [--records N] [--no-teardown]    (records: default 100, at least 20)
// --no-teardown ends the process straight after the report, with nothing freed, so that a heap
// profiler's "not freed" totals of two runs with different record counts can be compared.
// Exits with 0 when every target is met, 1 when one is not, 2 on a setup failure.

#include "app_harness.h"
#include "bench_support.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "host/still_image_camera_service.h"
#include "registration/avisero.h"
#include "registration/image_button.h"
#include "registration/registration_screen.h"
#include "registration/registration_view.h"
#include "service_server.h"
#include "test_http_server.h"
#include "ui/inert_html_view.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "widget_lookup.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

namespace {
constexpr double kPlateauTargetRatio = 1.2;
// Both slopes were 3.4-8.2 KiB while something grew with every record, 0.7-1.4 KiB since.
constexpr double kGrowthTargetKiB = 2.0;
constexpr int kWarmUpRecords = 10;
// An employee's records are minutes apart; the app returns freed memory to the system a second
// after the last picture.
constexpr int kSettleMs = 1500;

// The process's resident memory now, in KiB; 0 when it cannot be read.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// What the program has allocated and not freed, in KiB.
double heapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024;
}

void printAllocator(const char* when) {
    const struct mallinfo2 info = mallinfo2();
    std::printf("allocator %s: in use %.1f MiB, free but kept in the arenas %.1f MiB, mapped on "
                "its own %.1f MiB\n",
                when, double(info.uordblks) / 1048576, double(info.fordblks) / 1048576,
                double(info.hblkhd) / 1048576);
}

// Lets the loop run for a while, with the deletions it has deferred done.
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    bench::runUntil([&clock, ms] { return clock.elapsed() >= ms; }, ms + 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Slope of the least-squares line through the readings, per record.
double slope(const std::vector<double>& ys) {
    const double n = double(ys.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < ys.size(); ++i) {
        sx += double(i);
        sy += ys[i];
        sxx += double(i) * double(i);
        sxy += double(i) * ys[i];
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

ModalDialog* topDialog(Navigator& navigator) {
    return qobject_cast<ModalDialog*>(navigator.top());
}

int recordsFrom(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--records"));
    return at >= 0 && at + 1 < args.size() ? std::max(20, args[at + 1].toInt()) : 100;
}

// The app on the Completo screen and the service, which also serves the notice's picture (over
// HTTPS, as pictures are fetched).
struct Soak {
    QTemporaryDir dir;
    ServiceServer service;
    std::unique_ptr<StillImageCameraService> camera;
    std::unique_ptr<AppHarness> harness;
    RegistrationScreen* screen = nullptr;
    int picturesLoaded = 0;

    bool setUp();
    // One record from the tap until the screen is back on its live camera.
    bool record();
};

bool Soak::setUp() {
    const QString capture = dir.filePath(QStringLiteral("camera.png"));
    if (!dir.isValid() || !bench::syntheticCapture({1920, 1080}).save(capture, "PNG"))
        return false;
    service.on(QStringLiteral("/aviso.jpg")).body =
        encoded(bench::syntheticCapture({1920, 1080}), "JPEG");
    service.on(paths::uploadMedia).body = "1";
    service.on(paths::notice).body =
        QStringLiteral(
            R"({"respuesta":"1","coltit":"#FFFFFF","fondotit":"#1E88E5",)"
            R"("titulo":"Aviso","mensaje":"<p>Aviso del día</p><p><img src=\"%1\"></p>"})")
            .arg(QStringLiteral("https://127.0.0.1:%1/aviso.jpg").arg(service.port()))
            .toUtf8();
    service.on(paths::promotions).body = "0"; // no promotions
    camera = std::make_unique<StillImageCameraService>(capture);

    harness = std::make_unique<AppHarness>(
        AppHarness::Options{.start = false,
                            .storedKeys = {{keys::usuario, QStringLiteral("42")},
                                           {keys::tipo_checador, QStringLiteral("1")},
                                           {keys::sucursal, QStringLiteral("7")},
                                           {keys::nsucursal, QStringLiteral("Centro")}},
                            .camera = camera.get()});
    harness->useServer(service);
    screen = qobject_cast<RegistrationScreen*>(
        harness->navigator().replaceRoute(QStringLiteral("/completo")));
    return screen && bench::runUntil(
                         [this] {
                             return screen->findChild<RegistrationView*>("readyView") &&
                                    screen->state().hasPosition && screen->state().cameraId &&
                                    screen->state().macOSController;
                         },
                         20000);
}

bool Soak::record() {
    Navigator& nav = harness->navigator();
    childNamed<ImageButton>(screen, "entryButton")->click();
    if (!bench::runUntil([&nav] { return topDialog(nav) && topDialog(nav)->button(1); }, 20000))
        return false;
    topDialog(nav)->button(0)->click(); // "Aceptar"
    if (!bench::runUntil([&nav] { return qobject_cast<Avisero*>(nav.top()) != nullptr; }, 20000))
        return false;
    auto* notice = qobject_cast<Avisero*>(nav.top());
    const int before = picturesLoaded;
    QObject::connect(childNamed<InertHtmlView>(notice, "noticeMessage"),
                     &InertHtmlView::pictureLoaded, notice,
                     [this](const QUrl&, bool shown) { picturesLoaded += shown ? 1 : 0; });
    if (!bench::runUntil([this, before] { return picturesLoaded > before; }, 20000))
        return false;
    notice->grab(); // the notice painted with its picture, as the employee sees it
    notice->dismiss();
    if (!bench::runUntil([&nav] { return topDialog(nav) && !topDialog(nav)->button(1); }, 20000))
        return false;
    topDialog(nav)->button(0)->click(); // the success message's "Aceptar"
    // The servers keep what they receive; the bench does not measure them.
    service.clearRequests();
    harness->consoleLines.clear();
    return bench::runUntil(
        [this, &nav] {
            return nav.top() == screen && screen->state().heldPhoto.isEmpty() &&
                   screen->state().macOSController;
        },
        20000);
}

struct Readings {
    long ready = 0;
    std::vector<long> afterRecord;
    std::vector<double> heapAfterRecord; // what the program holds, in KiB
};

int report(const Readings& readings) {
    const long first = readings.afterRecord.front();
    const long last = readings.afterRecord.back();
    const long highest =
        *std::max_element(readings.afterRecord.begin(), readings.afterRecord.end());
    const std::vector<double> tail(readings.afterRecord.begin() + kWarmUpRecords - 1,
                                   readings.afterRecord.end());
    const double growth = slope(tail);
    const double heapGrowth = slope(std::vector<double>(
        readings.heapAfterRecord.begin() + kWarmUpRecords - 1, readings.heapAfterRecord.end()));
    const double ratio = double(highest) / double(readings.ready);
    auto mib = [](long kib) { return double(kib) / 1024; };
    std::printf("resident memory at the ready view:      %.1f MiB\n", mib(readings.ready));
    std::printf("after the first record:                 %.1f MiB (%.2fx)\n", mib(first),
                double(first) / double(readings.ready));
    std::printf("after the last record (%d):            %.1f MiB (%.2fx)\n",
                int(readings.afterRecord.size()), mib(last), double(last) / double(readings.ready));
    std::printf("highest after a record:                 %.1f MiB (%.2fx, target at most %.2fx): "
                "%s\n",
                mib(highest), ratio, kPlateauTargetRatio,
                ratio <= kPlateauTargetRatio ? "met" : "MISSED");
    std::printf("growth per record, records %d to %d:    %.1f KiB (target at most %.0f KiB): %s\n",
                kWarmUpRecords, int(readings.afterRecord.size()), growth, kGrowthTargetKiB,
                growth <= kGrowthTargetKiB ? "met" : "MISSED");
    std::printf("of which the heap in use (mallinfo2):   %.1f KiB (target at most %.0f KiB): %s\n",
                heapGrowth, kGrowthTargetKiB, heapGrowth <= kGrowthTargetKiB ? "met" : "MISSED");
    const bool flat = growth <= kGrowthTargetKiB && heapGrowth <= kGrowthTargetKiB;
    return ratio <= kPlateauTargetRatio && flat ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int records = recordsFrom(application.arguments());

    Soak soak;
    if (!soak.setUp()) {
        std::fprintf(stderr, "the Completo screen did not get ready\n");
        return 2;
    }
    settle(1000); // the design, the promotions and the camera settle
    Readings readings;
    readings.ready = residentKiB();
    printAllocator("at the ready view");
    for (int n = 1; n <= records; ++n) {
        if (!soak.record()) {
            std::fprintf(stderr, "record %d did not complete\n", n);
            return 2;
        }
        settle(kSettleMs);
        readings.afterRecord.push_back(residentKiB());
        readings.heapAfterRecord.push_back(heapInUseKiB());
        if (n == 1 || n % 10 == 0)
            std::printf("record %3d: %.1f MiB\n", n, double(readings.afterRecord.back()) / 1024);
    }
    printAllocator("after the last record");
    const int result = report(readings);
    if (application.arguments().contains(QStringLiteral("--no-teardown"))) {
        std::fflush(stdout);
        _exit(result);
    }
    return result;
}
