/*
 * Decodes each test picture for each place and reports how far the process's resident memory rose
 * above its level just before, with the time taken. The order of steps makes the figure: the
 * resident size is read, the kernel's high-water mark reset, the picture decoded and the mark read
 * again. Both readings cover the whole process, which is how the loader's thread gets counted, so
 * other work running meanwhile would distort them.
 */
#include "picture_bombs.h"
#include "bench_support.h"

#include "core/image_loader.h"
#include "core/service_client.h"
#include "network/curl_http_transport.h"
#include "test_pictures.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <QElapsedTimer>
#include <QFile>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct Picture {
    const char* name;
    QByteArray bytes;
};

struct Place {
    const char* name;
    int maxWidth;
    qint64 maxPixels;
};

struct Growth {
    double peakMiB = 0;
    double ms = 0;
    bool shown = false;
};

// A field of /proc/self/status, in KiB; -1 when it cannot be read.
qint64 statusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field is passed with its colon: "VmRSS:   51200 kB" leaves "51200 kB", and the part
    // before the space gives 51,200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the kernel's high-water mark of resident memory to what is resident now.
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // The file closes on return, which sends the buffered byte, so the write reaches the kernel
    // before the decoding starts.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

std::vector<Picture> pictures() {
    using namespace test_pictures;
    // 16 Mi pixels, or 64 MiB at four bytes each, against the notice's limit of 4 Mi pixels.
    const QSize side(4096, 4096);
    return {
        {"png 16-bit grey 4096x4096", png(side, 16, 0)},
        {"png 8-bit grey 4096x4096", png(side, 8, 0)},
        {"png interlaced 4096x4096", png(side, 8, 6, true)},
        {"gif 4096x4096 restoring its frames", animatedGif(side, 3, 3)},
        {"jpeg progressive 4096x4096", written(side, "jpeg", true)},
        {"jpeg progressive 4096x4096, colour in full", fullColourProgressiveJpeg(side)},
        {"jpeg baseline 4096x4096, one-component scan", baselineJpeg(side, 3, 1)},
        {"webp lossless 4096x4096", written(side, "webp", false, 100)},
        {"(ordinary) png 8-bit colour 4096x4096", png(side, 8, 6)},
        {"(ordinary) jpeg photo 1920x1080", written({1920, 1080}, "jpeg", false)},
    };
}

// One decoding by a fresh loader, from resident memory given back to the system.
std::optional<Growth> decodeOnce(const QByteArray& bytes, const Place& place) {
    ServiceClient client(ServiceConfig(), std::make_unique<CurlHttpTransport>());
    ImageLoader loader(client);
#ifdef __GLIBC__
    // Freed pages that stay resident would be reused unseen: with 60 MiB left from the last
    // picture, a decoding that takes 64 could seem to grow by 4.
    malloc_trim(0);
#endif
    const qint64 before = statusKiB("VmRSS:");
    if (before < 0 || !resetPeak())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    // Empty until the callback runs. A null image inside it is also an answer: the picture was
    // refused.
    std::optional<QImage> image;
    QObject context;
    loader.decode(
        bytes, place.maxWidth, &context, [&image](QImage decoded) { image = decoded; },
        place.maxPixels);
    if (!bench::runUntil([&image] { return image.has_value(); }, 120000))
        return std::nullopt;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return Growth{double(statusKiB("VmHWM:") - before) / 1024.0, ms, !image->isNull()};
}

} // namespace

int measurePictureBombs(int runs) {
    const Place places[] = {{"notice", 918, qint64(4) << 20}, {"logo", 240, 0}, {"login", 632, 0}};
    std::printf("\npictures whose decoding would take far more than the picture shown\n");
    std::printf("%-46s %-7s %15s %10s %8s\n", "picture", "place", "peak growth MiB", "ms",
                "result");
    for (const Picture& picture : pictures()) {
        for (const Place& place : places) {
            Growth largest;
            for (int run = 0; run < runs; ++run) {
                const std::optional<Growth> growth = decodeOnce(picture.bytes, place);
                if (!growth) {
                    std::fprintf(stderr, "%s: did not end\n", picture.name);
                    return 2;
                }
                // The first run is kept whatever its growth; otherwise a picture shown without
                // growth would keep the initial `shown` of false and print as refused. The time
                // printed belongs to the run kept, not to the slowest.
                if (run == 0 || growth->peakMiB > largest.peakMiB)
                    largest = *growth;
            }
            std::printf("%-46s %-7s %15.1f %10.1f %8s\n", picture.name, place.name, largest.peakMiB,
                        largest.ms, largest.shown ? "shown" : "refused");
            std::fflush(stdout);
        }
    }
    return 0;
}
