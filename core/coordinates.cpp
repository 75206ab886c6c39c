#include "coordinates.h"

#include <charconv>
#include <cmath>

QString shortestDecimal(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // to_chars writes at least two exponent digits ("1e-07"); the shortest form has none of
    // the leading zeros.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        qsizetype digits = e + 1;
        if (digits < text.size() &&
            (text[digits] == QLatin1Char('+') || text[digits] == QLatin1Char('-')))
            ++digits;
        while (digits + 1 < text.size() && text[digits] == QLatin1Char('0'))
            text.remove(digits, 1);
    }
    return text;
}

QString coordinateText(double value) {
    if (!std::isfinite(value))
        return shortestDecimal(value);
    // Fixed notation without a precision: the fewest digits that read back as the same double.
    // The longest such text, a subnormal's, has about 330 characters.
    char buffer[512];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
