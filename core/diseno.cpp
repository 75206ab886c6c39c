/*
 * Turns colour texts into QColor values and builds a design from stored texts. The parsing sits in
 * colorFromText; the other functions prepare its input or replace a failed result with a fallback.
 * A stored "#033F75" becomes "0xff033F75" and then an opaque colour.
 */
#include "diseno.h"

#include <utility>

std::optional<QColor> colorFromText(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : std::as_const(digits))
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
            return std::nullopt;
    // Only the low 32 bits count: the last eight hexadecimal digits.
    bool ok = false;
    // Cutting to eight digits first keeps the number within 32 bits, so a longer text cannot
    // overflow. "0xff80FF0000" is read as "80FF0000", whose alpha is 0x80 and not the ff in front.
    const uint value = digits.right(8).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(value);
}

std::optional<QColor> colorFromServiceText(const QString& text) {
    QString stripped = text;
    stripped.remove(QLatin1Char('#'));
    return colorFromText(QStringLiteral("0xff") + stripped);
}

QColor colorOr(const QString& text, const QColor& fallback) {
    return colorFromText(text).value_or(fallback);
}

QColor serviceColor(const QString& text, const QColor& fallback) {
    // Without a digit of its own, "0xff" alone would read as a transparent blue.
    if (QString(text).remove(QLatin1Char('#')).trimmed().isEmpty())
        return fallback;
    return colorFromServiceText(text).value_or(fallback);
}

Diseno Diseno::fromStored(const QString& cfondo, const QString& cboton, const QString& ctxtboton,
                          const QString& ciconos, const QString& imglogin, const QString& imglogo) {
    Diseno design;
    auto colour = [](const QString& stored, QString& text, QColor& parsed) {
        if (!stored.isEmpty())
            text = QStringLiteral("0xff") + QString(stored).remove(QLatin1Char('#'));
        // `parsed` still holds its default here and so serves as its own fallback. A stored text
        // that is not hexadecimal stays in `text`, while the colour keeps the default.
        parsed = colorOr(text, parsed);
    };
    colour(cfondo, design.cfondo, design.background);
    colour(cboton, design.cboton, design.button);
    colour(ctxtboton, design.ctxtboton, design.buttonText);
    colour(ciconos, design.ciconos, design.icons);
    if (!imglogin.isEmpty())
        design.imglogin = imglogin;
    if (!imglogo.isEmpty())
        design.imglogo = imglogo;
    return design;
}
