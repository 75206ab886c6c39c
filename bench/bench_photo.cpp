// Photo preparation of a 1920 × 1080 capture (decode, scale to 400 wide, PNG encode, write)
// against decoding alone, measured in the same run. Target: preparation at most 1.5 times the
// decoding. Prints the medians and the ratio; exits with 1 when the target is missed.

#include "bench_support.h"
#include "core/photo.h"

#include <cstdio>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    constexpr int runs = 20;

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        bench::syntheticCapture({1920, 1080}).save(&buffer, "PNG");
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }

    std::vector<double> decode, prepare;
    QElapsedTimer timer;
    // One warm-up of each, then the runs interleaved so that both see the same machine load.
    photo::loadImage(bytes);
    photo::saveUiImageAsFile(photo::loadImage(bytes).image, dir.path());
    for (int i = 0; i < runs; ++i) {
        timer.start();
        const photo::LoadedImage loaded = photo::loadImage(bytes);
        decode.push_back(timer.nsecsElapsed() / 1e6);
        if (!loaded.ok())
            return 2;

        timer.start();
        const photo::LoadedImage picture = photo::loadImage(bytes);
        const photo::SavedPhoto saved = photo::saveUiImageAsFile(picture.image, dir.path());
        prepare.push_back(timer.nsecsElapsed() / 1e6);
        if (!saved.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error));
            return 2;
        }
    }

    const double d = bench::median(decode);
    const double p = bench::median(prepare);
    std::printf("capture 1920x1080 PNG, %lld bytes, %d runs each\n",
                static_cast<long long>(bytes.size()), runs);
    std::printf("decode alone:      median %.2f ms\n", d);
    std::printf("photo preparation: median %.2f ms (decode, scale, encode, write)\n", p);
    std::printf("ratio:             %.2f (target at most 1.50)\n", p / d);
    return p / d <= 1.5 ? 0 : 1;
}
