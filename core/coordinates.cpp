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
    QString text = shortestDecimal(value);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
