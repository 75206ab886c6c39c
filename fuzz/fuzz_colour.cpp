// The colour rule: every "#" removed, an optional "0x", then hexadecimal digits whose last eight
// are alpha, red, green and blue. Checked against a reading of its own.

#include "core/diseno.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
// "#" goes first, wherever it stands, so "0#xff" reads as "0xff". Only one prefix is dropped, and
// "0x" alone leaves no digits and gives no colour.
std::optional<QRgb> expected(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c != QLatin1Char('#'))
            digits += c;
    if (digits.size() >= 2 && digits.at(0) == QLatin1Char('0') &&
        (digits.at(1) == QLatin1Char('x') || digits.at(1) == QLatin1Char('X')))
        digits.remove(0, 2);
    if (digits.isEmpty())
        return std::nullopt;
    QRgb value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        // For example "123456789" ends as 0x23456789, while the short "ff" gives 0x000000ff: blue
        // 255 with alpha 0.
        value = (value << 4) | QRgb(digit); // the high digits fall off the 32 bits
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const std::optional<QRgb> want = expected(text);
    const std::optional<QColor> colour = colorFromText(text);
    FUZZ_CHECK(colour.has_value() == want.has_value());
    if (colour)
        FUZZ_CHECK(colour->rgba() == *want);

    // Four different channel values, alpha included, make a swapped or lost channel show in the
    // comparison.
    const QColor fallback(0x12, 0x34, 0x56, 0x78);
    FUZZ_CHECK(colorOr(text, fallback) == colour.value_or(fallback));

    const std::optional<QColor> service = colorFromServiceText(text);
    // The prefix makes six digits opaque: "#102030" becomes 0xff102030. Eight digits push it out,
    // so "80102030" keeps alpha 0x80; an empty text still gives 0x000000ff, and "0x10" is refused
    // for its inner "x".
    const std::optional<QRgb> wantService = expected(QStringLiteral("0xff") + text);
    FUZZ_CHECK(service.has_value() == wantService.has_value());
    if (service)
        FUZZ_CHECK(service->rgba() == *wantService);
    return 0;
}
