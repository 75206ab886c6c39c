// The photo of a record: the captured bytes decoded, scaled to 400 pixels wide when wider, and
// encoded as PNG, all in memory.

#include "core/photo.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const photo::LoadedImage loaded = photo::loadImage(fuzzBytes(data, size));
    if (!loaded.ok()) {
        FUZZ_CHECK(loaded.image.isNull());
        return 0;
    }
    FUZZ_CHECK(!loaded.image.isNull());
    QImage picture = loaded.image;
    if (picture.width() > photo::kMaxWidth) {
        const int height = photo::scaledHeight(picture.width(), picture.height());
        FUZZ_CHECK(height >= 0 && height <= picture.height());
        picture = photo::_resizeImage(picture, height);
        if (height == 0) {
            FUZZ_CHECK(picture.isNull());
            return 0;
        }
        FUZZ_CHECK(picture.width() == photo::kMaxWidth && picture.height() == height);
    }
    const QByteArray png = photo::encodePng(picture);
    FUZZ_CHECK(!png.isEmpty());
    // The PNG reads back at the same size.
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    FUZZ_CHECK(reader.size() == picture.size());
    return 0;
}
