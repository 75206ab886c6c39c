// Writes the seeds of fuzz_service_image that are pictures whose decoding takes far more memory
// than the picture shown, as the tests make them (tests/support/test_pictures.h), each behind
// the width shown as the target reads it. The JPEGs are cut after a kibibyte of their first
// scan: libjpeg allocates by the header, and the seeds stay small.
//
//   build/fuzz/fuzz/write_image_seeds fuzz/corpus/service_image

#include "test_pictures.h"

#include <cstdio>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

namespace {
QByteArray cutAfterFirstScan(const QByteArray& jpeg) {
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    const qsizetype header = 2 + (uchar(jpeg[scan + 2]) << 8 | uchar(jpeg[scan + 3]));
    return jpeg.left(scan + header + 1024) + "\xff\xd9";
}

bool write(const QDir& folder, const char* name, int width, const QByteArray& picture) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    const char shown[2] = {char(width & 0xff), char((width >> 8) & 0xff)};
    return file.open(QIODevice::WriteOnly) && file.write(shown, 2) == 2 &&
           file.write(picture) == picture.size();
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_image_seeds FOLDER\n");
        return 2;
    }
    using namespace test_pictures;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QSize side(4096, 4096);
    const QByteArray progressive = cutAfterFirstScan(written(side, "jpeg", true));
    const bool ok =
        write(folder, "bomb-png-16-bit-grey-at-918", 918, png(side, 16, 0)) &&
        write(folder, "bomb-png-16-bit-grey-unscaled", 0, png(side, 16, 0)) &&
        write(folder, "bomb-png-8-bit-grey-at-918", 918, png(side, 8, 0)) &&
        write(folder, "bomb-gif-restoring-frames-at-918", 918, animatedGif(side, 3, 3)) &&
        write(folder, "bomb-gif-largest-screen-at-632", 632, animatedGif(side, 3, 1)) &&
        write(folder, "bomb-jpeg-progressive-at-918", 918, progressive) &&
        write(folder, "bomb-jpeg-progressive-unscaled", 0, progressive) &&
        write(folder, "bomb-jpeg-progressive-full-colour-at-918", 918,
              cutAfterFirstScan(fullColourProgressiveJpeg(side))) &&
        write(folder, "bomb-jpeg-scan-of-one-component-at-918", 918, baselineJpeg(side, 3, 1)) &&
        write(folder, "bomb-png-16-bit-grey-transparent-unscaled", 0,
              png({2048, 4096}, 16, 0).insert(33, pngChunk("tRNS", QByteArray(2, '\0')))) &&
        write(folder, "bomb-webp-lossless-at-918", 918, written(side, "webp", false, 100)) &&
        write(folder, "bomb-webp-compressed-alpha-unscaled", 0,
              lossyWebpWithAlpha({400, 300}, true)) &&
        write(folder, "bomb-webp-at-918", 918, written(side, "webp", false, 80));
    return ok ? 0 : 1;
}
