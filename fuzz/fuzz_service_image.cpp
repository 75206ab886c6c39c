// The pictures the service names: PNG, JPEG, GIF or WebP only, by their signature; refused
// before decoding when the header gives no size or a side over 4096, decoded at most as wide as
// shown, with the app's allocation limit, and with no more memory than that limit and a margin
// for the decoders' own buffers, metadata included. The input is the width shown (two bytes,
// little-endian, signed: not positive means unscaled), then the picture's bytes.

#include "core/image_decoding.h"
#include "fuzz_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sanitizer/allocator_interface.h>

namespace {
// What a decoding may hold at its peak beyond what was held before it: the decoder's picture
// within the allocation limit, and the margin for the decoders' rows, tables and the scaled copy.
constexpr long long kMarginMiB = 16;
constexpr long long kMostBytes = (service_image::kAllocationLimitMiB + kMarginMiB) << 20;

// The bytes held by the process's allocations, as the sanitizer's allocator hooks see them,
// and the most they reached since the last reset.
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void allocated(const volatile void*, size_t size) {
    const long long now =
        held.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long before = peak.load(std::memory_order_relaxed);
    while (now > before && !peak.compare_exchange_weak(before, now, std::memory_order_relaxed)) {
    }
}

void freed(const volatile void* pointer) {
    held.fetch_sub(
        static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    __sanitizer_install_malloc_and_free_hooks(&allocated, &freed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int maxWidth = int(int16_t(uint16_t(data[0] | (data[1] << 8))));
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);
    const long long before = held.load();
    peak.store(before);
    const service_image::Decoded decoded = service_image::decode(bytes, maxWidth);
    const long long most = peak.load() - before;
    if (qEnvironmentVariableIsSet("QUELVAN_FUZZ_VERBOSE"))
        std::printf("decoding peak: %.1f MiB\n", double(most) / (1 << 20));
    FUZZ_CHECK(most <= kMostBytes);
    if (!decoded.ok()) {
        FUZZ_CHECK(decoded.image.isNull());
        return 0;
    }
    FUZZ_CHECK(!decoded.image.isNull());
    FUZZ_CHECK(!service_image::formatOf(bytes).isEmpty());
    FUZZ_CHECK(decoded.image.width() <= service_image::kMaxSide);
    FUZZ_CHECK(decoded.image.height() <= service_image::kMaxSide);
    if (maxWidth > 0)
        FUZZ_CHECK(decoded.image.width() <= maxWidth);
    return 0;
}
