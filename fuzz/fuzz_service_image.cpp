// The pictures the service names: PNG, JPEG, GIF or WebP only, by their signature; refused
// before decoding when the header gives no size or a side over 4096, decoded at most as wide as
// shown, with the app's allocation limit. The input is the width shown (two bytes,
// little-endian, signed: not positive means unscaled), then the picture's bytes.

#include "core/image_decoding.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int maxWidth = int(int16_t(uint16_t(data[0] | (data[1] << 8))));
    const service_image::Decoded decoded =
        service_image::decode(fuzzBytes(data + 2, size - 2), maxWidth);
    if (!decoded.ok()) {
        FUZZ_CHECK(decoded.image.isNull());
        return 0;
    }
    FUZZ_CHECK(!decoded.image.isNull());
    FUZZ_CHECK(!service_image::formatOf(fuzzBytes(data + 2, size - 2)).isEmpty());
    FUZZ_CHECK(decoded.image.width() <= service_image::kMaxSide);
    FUZZ_CHECK(decoded.image.height() <= service_image::kMaxSide);
    if (maxWidth > 0)
        FUZZ_CHECK(decoded.image.width() <= maxWidth);
    return 0;
}
