/*
 * Rewrites presentational text, such as colours, sizes, fonts and lengths, into short canonical
 * values, giving an empty string or 0 for what it does not accept. readStyle cuts a style
 * attribute into declarations, readDeclaration hands each value to the parser for its property,
 * and accepted results land in a Format, which textStyle turns back into a style string. The
 * parsers lower-case their input first, and the helpers under them rely on that. The only state
 * kept between calls is constant lookup tables, so calls can come in any order.
 */
#include "notice_styles.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <QColor>
#include <QList>

namespace notice_styles {
namespace {

// Longer values are no value anyone writes.
constexpr qsizetype kMaxValueLength = 64;
// Counted without the quotes around the name.
constexpr qsizetype kMaxFamilyLength = 64;
constexpr int kMaxFamilies = 8;
// The pixel size that rem, em and percentages are relative to. The size of the enclosing element
// plays no part, so nested em values do not multiply.
constexpr int kBaseFontPx = 16;

// Trims the ends and folds A to Z only. Other capitals stay as they are, so a key of `installed`
// matches only if its non-ASCII letters have the same case as in the markup.
QString lower(QStringView text) {
    QString out = text.trimmed().toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

// Capitals are not accepted here: the digits come from text that colour() has already lower-cased.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// A plain decimal number ("12", "-0.5", ".75"); nothing else.
std::optional<double> decimal(QStringView text) {
    if (text.isEmpty() || text.size() > 12)
        return {};
    // Tracks that at least one digit was seen, since "-", "." and "-." pass every check in the
    // loop.
    bool digits = false;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A second point falls through to the last branch and is refused, as are a minus after the
        // first character, a plus sign and an exponent such as "1e3".
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return {};
    }
    if (!digits)
        return {};
    return text.toString().toDouble();
}

// A number that may end in '%': the fraction of `whole` it gives.
std::optional<double> part(QStringView text, double whole) {
    // With `whole` at 255, "50%" gives 127.5. Without the percent sign the number is returned as
    // it stands and `whole` is not used.
    if (text.endsWith(u'%')) {
        const std::optional<double> value = decimal(text.chopped(1));
        return value ? std::optional<double>(*value / 100 * whole) : std::nullopt;
    }
    return decimal(text);
}

std::optional<QColor> hexColour(QStringView digits) {
    // An empty view passes this test and is turned away by the length checks below.
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
        return {};
    QString full;
    // The short forms double each digit: "f808" becomes "ff880088", which is red 255, green 136,
    // blue 0 and alpha 136.
    if (digits.size() == 3 || digits.size() == 4) {
        for (QChar c : digits)
            full += QString(2, c);
    } else if (digits.size() == 6 || digits.size() == 8) {
        full = digits.toString();
    } else {
        return {};
    }
    const uint value = full.left(6).toUInt(nullptr, 16);
    const int alpha = full.size() == 8 ? full.mid(6).toInt(nullptr, 16) : 255;
    return QColor(int(value >> 16), int((value >> 8) & 0xff), int(value & 0xff), alpha);
}

// The arguments of rgb() and hsl(), split at commas, white space and '/'.
QList<QStringView> arguments(QStringView inside) {
    // The views point into the caller's text, so they must not outlive it.
    QList<QStringView> out;
    qsizetype from = -1;
    // Runs one step past the end so that the last argument is closed too. The size test comes
    // first in the condition, which keeps inside[i] from being read there. A run of separators
    // yields no empty argument: "255, 0 0 / 50%" gives four.
    for (qsizetype i = 0; i <= inside.size(); ++i) {
        const bool separator = i == inside.size() || inside[i] == u',' || inside[i] == u' ' ||
                               inside[i] == u'/' || inside[i] == u'\t';
        if (separator && from >= 0) {
            out.append(inside.mid(from, i - from));
            from = -1;
        } else if (!separator && from < 0) {
            from = i;
        }
    }
    return out;
}

std::optional<QColor> functionColour(QStringView name, QStringView inside) {
    const QList<QStringView> args = arguments(inside);
    if (args.size() != 3 && args.size() != 4)
        return {};
    // A missing alpha means opaque. A given one may be a fraction or a percentage, so "0.5" and
    // "50%" are the same.
    const std::optional<double> alpha = args.size() == 4 ? part(args[3], 1) : 1.0;
    if (!alpha)
        return {};
    const double a = std::clamp(*alpha, 0.0, 1.0);
    if (name == u"rgb" || name == u"rgba") {
        std::optional<double> channel[3];
        for (int i = 0; i < 3; ++i)
            if (!(channel[i] = part(args[i], 255)))
                return {};
        // Clamps before rounding, so 300 becomes 255 and -5 becomes 0; "50%" arrives as 127.5 and
        // becomes 128.
        auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
        return QColor(byte(*channel[0]), byte(*channel[1]), byte(*channel[2]), byte(a * 255));
    }
    QStringView hueText = args[0];
    if (hueText.endsWith(u"deg"))
        hueText.chop(3);
    const std::optional<double> hue = decimal(hueText);
    const std::optional<double> saturation = part(args[1], 1);
    const std::optional<double> lightness = part(args[2], 1);
    // Saturation and lightness need their percent sign, because part() would take a bare "50" as
    // 50 rather than 0.5.
    if (!hue || !saturation || !lightness || !args[1].endsWith(u'%') || !args[2].endsWith(u'%'))
        return {};
    // Brings any angle into one turn, then to a fraction of it. fmod keeps the sign, hence the
    // added 360 and the second fmod: -30 becomes 330, then about 0.917.
    const double h = std::fmod(std::fmod(*hue, 360.0) + 360.0, 360.0) / 360.0;
    return QColor::fromHslF(float(h), float(std::clamp(*saturation, 0.0, 1.0)),
                            float(std::clamp(*lightness, 0.0, 1.0)), float(a))
        .toRgb();
}

// Expects trimmed lower-case text, as colour() passes it. The form is chosen by shape: a leading
// '#', then a name with parentheses, then a plain colour word.
std::optional<QColor> anyColour(const QString& text) {
    if (text.startsWith(u'#'))
        return hexColour(QStringView(text).mid(1));
    const qsizetype open = text.indexOf(u'(');
    if (open > 0 && text.endsWith(u')')) {
        const QString name = text.left(open).trimmed();
        if (name != u"rgb" && name != u"rgba" && name != u"hsl" && name != u"hsla")
            return {};
        return functionColour(name, QStringView(text).mid(open + 1).chopped(1));
    }
    // Only letters may reach Qt's own parser, which leaves it colour names and none of its other
    // notations. "transparent" is one of those names and comes out with alpha 0.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }) ||
        !QColor::isValidColorName(text))
        return {};
    return QColor::fromString(text);
}

// Two names for one font on other systems: the generic family it belongs to.
QString genericFor(const QString& name) {
    // Keys are lower case, as lower() produces them. The generic names map to themselves so that
    // they are found without being installed; an unknown name gives an empty string.
    static const QHash<QString, QString> known = {
        {"serif", "serif"},
        {"sans-serif", "sans-serif"},
        {"monospace", "monospace"},
        {"cursive", "cursive"},
        {"fantasy", "fantasy"},
        {"system-ui", "sans-serif"},
        {"arial", "sans-serif"},
        {"helvetica", "sans-serif"},
        {"verdana", "sans-serif"},
        {"tahoma", "sans-serif"},
        {"calibri", "sans-serif"},
        {"segoe ui", "sans-serif"},
        {"trebuchet ms", "sans-serif"},
        {"open sans", "sans-serif"},
        {"roboto", "sans-serif"},
        {"times", "serif"},
        {"times new roman", "serif"},
        {"georgia", "serif"},
        {"cambria", "serif"},
        {"garamond", "serif"},
        {"book antiqua", "serif"},
        {"courier", "monospace"},
        {"courier new", "monospace"},
        {"consolas", "monospace"},
        {"lucida console", "monospace"},
        {"monaco", "monospace"},
        {"comic sans ms", "cursive"},
    };
    return known.value(name);
}

// Quotes, semicolons, colons and backslashes are excluded, so a name that passes can stand between
// apostrophes in a style value without ending it early.
bool isFamilyName(QStringView name) {
    return !name.isEmpty() && name.size() <= kMaxFamilyLength &&
           std::all_of(name.begin(), name.end(), [](QChar c) {
               return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_';
           });
}

} // namespace

QString colour(QStringView text) {
    const QString value = lower(text);
    if (value.isEmpty() || value.size() > kMaxValueLength)
        return {};
    const std::optional<QColor> found = anyColour(value);
    if (!found || !found->isValid())
        return {};
    const QColor c = *found;
    // Only fully opaque colours take the hexadecimal form. "#f808" has alpha 136, and 136 / 255
    // gives "rgba(255,136,0,0.533)".
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alpha() / 255.0, 'f', 3));
}

QString alignment(QStringView text) {
    const QString value = lower(text);
    if (value == u"left" || value == u"right" || value == u"center" || value == u"justify")
        return value;
    return {};
}

int fontSize(QStringView text) {
    static const QHash<QString, int> keywords = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13},    {"medium", 16},
        {"large", 18},   {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48},
    };
    const QString value = lower(text);
    if (value.size() > kMaxValueLength)
        return 0;
    // 0 stands for "not a keyword", which works because no keyword has that size.
    double px = keywords.value(value, 0);
    if (px == 0) {
        // The order matters: "2rem" also ends in "em", and matching that first would leave "2r",
        // which decimal() refuses. Examples: "12pt" is 16 pixels, "150%" is 24.
        static const std::pair<const char16_t*, double> units[] = {{u"px", 1},
                                                                   {u"pt", 4.0 / 3},
                                                                   {u"rem", kBaseFontPx},
                                                                   {u"em", kBaseFontPx},
                                                                   {u"%", kBaseFontPx / 100.0}};
        for (const auto& [unit, factor] : units) {
            if (!value.endsWith(QStringView(unit)))
                continue;
            const std::optional<double> number =
                decimal(QStringView(value).chopped(QStringView(unit).size()));
            px = number ? *number * factor : 0;
            break;
        }
    }
    // Catches unknown text, a number without a unit, zero and negative sizes. Anything positive is
    // kept and pulled into range instead, so "2pt" ends up as 8.
    if (!(px > 0))
        return 0;
    return std::clamp(int(std::lround(px)), kMinFontPx, kMaxFontPx);
}

int fontWeight(QStringView text) {
    const QString value = lower(text);
    // The relative words get fixed weights, since the weight of the enclosing element is not known
    // here.
    if (value == u"normal" || value == u"lighter")
        return value == u"normal" ? 400 : 300;
    if (value == u"bold" || value == u"bolder")
        return 700;
    const std::optional<double> number = decimal(value);
    if (!number || *number < 1 || *number > 1000)
        return 0;
    // Rounds to the nearest hundred: 350 becomes 400, 40 rounds to 0 and is raised to 100, and
    // 1000 is lowered to 900.
    return std::clamp(int(std::lround(*number / 100)) * 100, 100, 900);
}

QString fontFamily(QStringView text, const Families& installed) {
    // Room for eight names of full length, each with two quotes and a comma: 8 * 67 = 536
    // characters.
    if (text.size() > kMaxFamilies * (kMaxFamilyLength + 3))
        return {};
    int tried = 0;
    for (QStringView name : text.split(u',')) {
        // Counts every entry, including those skipped as malformed.
        if (++tried > kMaxFamilies)
            break;
        name = name.trimmed();
        // Strips one matching pair of quotes. The size test keeps a lone quote from counting as
        // both ends.
        if (name.size() >= 2 && (name.front() == u'\'' || name.front() == u'"') &&
            name.back() == name.front())
            name = name.mid(1, name.size() - 2).trimmed();
        if (!isFamilyName(name))
            continue;
        const QString key = lower(name);
        // An installed font wins over its generic family and is written in the installed spelling.
        // That spelling is checked as well, because it goes between the apostrophes.
        if (const auto found = installed.constFind(key);
            found != installed.constEnd() && isFamilyName(*found))
            return u'\'' + *found + u'\'';
        // A name in the table ends the search, even if a later entry is installed: "Arial, Foo"
        // with only Foo installed gives sans-serif.
        if (const QString generic = genericFor(key); !generic.isEmpty())
            return generic;
    }
    return {};
}

QString length(QStringView text, int maxPx, bool percent) {
    const QString value = lower(text);
    if (value.isEmpty() || value.size() > 16)
        return {};
    if (value.endsWith(u'%')) {
        const std::optional<double> number = decimal(QStringView(value).chopped(1));
        if (!percent || !number || *number < 1)
            return {};
        // Large percentages are capped, so "250%" gives "100%"; those under 1 have already been
        // dropped.
        return QString::number(std::min(100, int(std::lround(*number)))) + u'%';
    }
    // A number without a unit counts as pixels. A "rem" value enters the "em" branch, keeps its
    // "r" and is then refused by decimal().
    double factor = 1;
    QStringView number = value;
    if (value.endsWith(u"px")) {
        number.chop(2);
    } else if (value.endsWith(u"pt")) {
        number.chop(2);
        factor = 4.0 / 3;
    } else if (value.endsWith(u"em")) {
        number.chop(2);
        factor = kBaseFontPx;
    }
    // The trim allows a space before the unit, as in "12 px".
    const std::optional<double> px = decimal(number.trimmed());
    if (!px || *px * factor < 1)
        return {};
    // Written without a unit: "12pt" gives "16", and "2em" gives "32" unless `maxPx` is lower.
    return QString::number(std::min(maxPx, int(std::lround(*px * factor))));
}

namespace {

// Expects lower-case text. Word order and repeats do not affect the result, unknown words are
// ignored, and "none" counts only when no line is asked for.
QString decoration(QStringView text) {
    bool underline = false;
    bool lineThrough = false;
    bool none = false;
    for (QStringView word : text.split(u' ', Qt::SkipEmptyParts)) {
        underline = underline || word == u"underline";
        lineThrough = lineThrough || word == u"line-through";
        none = none || word == u"none";
    }
    if (underline && lineThrough)
        return QStringLiteral("underline line-through");
    if (underline || lineThrough)
        return underline ? QStringLiteral("underline") : QStringLiteral("line-through");
    return none ? QStringLiteral("none") : QString();
}

// One declaration, `name: value`, into `format`.
void readDeclaration(const QString& name, QStringView value, const Families& installed, bool widths,
                     Format& format) {
    // A value that was not understood leaves the field alone, so "color:red;color:bogus" keeps
    // "#ff0000".
    auto set = [](QString& field, const QString& found) {
        if (!found.isEmpty())
            field = found;
    };
    if (name == u"color") {
        set(format.color, colour(value));
    } else if (name == u"background-color" || name == u"background") {
        set(format.background, colour(value));
    } else if (name == u"text-align") {
        set(format.align, alignment(value));
    } else if (name == u"font-family") {
        set(format.family, fontFamily(value, installed));
    } else if (name == u"font-size") {
        if (const int px = fontSize(value); px > 0)
            format.fontPx = px;
    } else if (name == u"font-weight") {
        if (const int weight = fontWeight(value); weight > 0)
            format.weight = weight;
    } else if (name == u"font-style") {
        // Oblique is folded into italic; "normal" is stored rather than left empty, so that it can
        // override an earlier italic.
        const QString style = lower(value);
        if (style == u"italic" || style == u"oblique" || style == u"normal")
            format.fontStyle = style == u"normal" ? style : QStringLiteral("italic");
    } else if (name == u"text-decoration" || name == u"text-decoration-line") {
        set(format.decoration, decoration(lower(value)));
    } else if (widths && name == u"width") {
        set(format.width, length(value, kMaxLengthPx, true));
    } else if (widths && name == u"height") {
        set(format.height, length(value, kMaxLengthPx, false));
    }
}

} // namespace

void readStyle(QStringView style, const Families& installed, bool widths, Format& format) {
    // Caps the work for one attribute at 32 pieces; empty ones between semicolons count too. What
    // was read before the cap stays in `format`.
    int read = 0;
    for (QStringView declaration : style.split(u';')) {
        if (++read > 32)
            return;
        // Splits at the first colon; a piece without one is skipped and the rest are still read.
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        QStringView value = declaration.mid(colon + 1).trimmed();
        // The mark, 10 characters long, is removed but gives no priority: the last accepted
        // declaration of a property wins.
        if (value.endsWith(u"!important", Qt::CaseInsensitive))
            value = value.chopped(10).trimmed();
        readDeclaration(lower(declaration.left(colon)), value, installed, widths, format);
    }
}

QString textStyle(const Format& format, bool background) {
    QString out;
    // Puts the semicolon before every property but the first, so none trails:
    // "color:#ff0000;font-size:16px". Values go in unescaped, so the fields should hold only what
    // the parsers above produce.
    auto add = [&out](const char16_t* name, const QString& value) {
        if (value.isEmpty())
            return;
        if (!out.isEmpty())
            out += u';';
        out += QStringView(name);
        out += u':';
        out += value;
    };
    add(u"color", format.color);
    if (background)
        add(u"background-color", format.background);
    add(u"font-family", format.family);
    // A size of 0 means not given; it becomes an empty string, which `add` skips. The weight below
    // works the same way.
    add(u"font-size",
        format.fontPx > 0 ? QString::number(format.fontPx) + QStringLiteral("px") : QString());
    add(u"font-weight", format.weight > 0 ? QString::number(format.weight) : QString());
    add(u"font-style", format.fontStyle);
    add(u"text-decoration", format.decoration);
    return out;
}

} // namespace notice_styles
