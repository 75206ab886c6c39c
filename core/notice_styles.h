#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

// The formatting a notice's markup may carry, read from presentational attributes and from
// style declarations, each value rewritten into a short canonical form or dropped: never copied
// through. A plain function of its arguments.
namespace notice_styles {

// Font sizes are kept within these, in pixels.
inline constexpr int kMinFontPx = 8;
inline constexpr int kMaxFontPx = 64;
// Widths and heights are kept within these, in pixels (percentages within 1 to 100).
inline constexpr int kMaxLengthPx = 4096;

// The formatting of one element; an empty text or a 0 is a property the markup does not give.
struct Format {
    QString align;      // left, right, center, justify
    QString color;      // #rrggbb, or rgba(r,g,b,0.ddd) when translucent
    QString background; // as color
    QString family;     // a generic family or an installed one, quoted
    int fontPx = 0;
    int weight = 0;     // 100 to 900
    QString fontStyle;  // italic, normal
    QString decoration; // none, underline, line-through, underline line-through
    QString width;      // pixels, or a percentage ending in '%'
    QString height;     // pixels
};

// Installed font families by their lower-case names: the spelling to write.
using Families = QHash<QString, QString>;

// Any CSS colour (#rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), hsl(), hsla(), a name) in its
// canonical form; empty when the text is none of them.
QString colour(QStringView text);
// left, right, center or justify ("middle" is none of them); empty otherwise.
QString alignment(QStringView text);
// A CSS font size (px, pt, em, rem, %, a keyword from xx-small to xxx-large), in pixels from a
// base of 16, within kMinFontPx and kMaxFontPx; 0 when the text is none.
int fontSize(QStringView text);
// normal, bold, bolder, lighter or 100 to 900 as a number; 0 otherwise.
int fontWeight(QStringView text);
// A list of families: the first installed or generic one, as CSS writes it; empty when none.
QString fontFamily(QStringView text, const Families& installed);
// A length: "N" for pixels (px, pt, em or no unit) within 1 and `maxPx`, "N%" within 1 and 100
// when `percent`; empty otherwise.
QString length(QStringView text, int maxPx, bool percent);

// Reads a style attribute's declarations into `format`, over what it holds; any other property
// is dropped. `widths` says whether width and height are read.
void readStyle(QStringView style, const Families& installed, bool widths, Format& format);
// The text properties of `format` (colour, background when `background`, family, size, weight,
// style, decoration) as a style attribute's value, in that order; empty when it gives none.
QString textStyle(const Format& format, bool background);

} // namespace notice_styles
