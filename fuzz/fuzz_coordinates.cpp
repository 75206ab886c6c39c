// The decimal texts of coordinates. Each eight bytes of the input are one double (the first 16
// are taken); every finite value's text must be plain decimal digits with a fractional part and
// read back as the very same double.

#include "core/coordinates.h"
#include "fuzz_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
bool readsBack(const QString& text, double value) {
    const QByteArray latin1 = text.toLatin1();
    double read = 0;
    const auto result =
        std::from_chars(latin1.constData(), latin1.constData() + latin1.size(), read);
    if (result.ec != std::errc() || result.ptr != latin1.constData() + latin1.size())
        return false;
    return std::memcmp(&read, &value, sizeof value) == 0; // -0.0 included
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size = std::min<size_t>(size, 16 * sizeof(double));
    for (size_t offset = 0; offset + sizeof(double) <= size; offset += sizeof(double)) {
        double value;
        std::memcpy(&value, data + offset, sizeof value);
        const QString shortest = shortestDecimal(value);
        const QString text = coordinateText(value);
        if (std::isnan(value)) {
            FUZZ_CHECK(shortest == QLatin1String("nan") && text == shortest);
            continue;
        }
        if (std::isinf(value)) {
            FUZZ_CHECK(shortest == QLatin1String(value < 0 ? "-inf" : "inf") && text == shortest);
            continue;
        }
        FUZZ_CHECK(readsBack(shortest, value));
        FUZZ_CHECK(readsBack(text, value));
        // Plain decimal digits with a fractional part: a sign, digits, one point, digits.
        FUZZ_CHECK(!text.contains(QLatin1Char('e')));
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        FUZZ_CHECK(point > 0 && point + 1 < text.size() && text.count(QLatin1Char('.')) == 1);
        for (qsizetype i = 0; i < text.size(); ++i)
            FUZZ_CHECK(i == point || text.at(i).isDigit() || (i == 0 && text.at(i) == u'-'));
    }
    return 0;
}
