#include "secret_mask.h"

#include "core/console.h"
#include "core/html_entities.h"
#include "core/lossy_forms.h"
#include "core/wire_format.h"

#include <algorithm>
#include <array>
#include <optional>
#include <QHash>
#include <QStringDecoder>
#include <string_view>
#include <vector>

namespace {
constexpr std::u16string_view kMasked = u"•••";

// How many times a line is decoded: an echo may carry a secret encoded twice (a form body
// inside JSON, HTML-escaped percent escapes) or three times.
constexpr int kDecodings = 3;
// Base64 pieces shorter than this are not looked for: they would mask ordinary words. A
// secret of four bytes or more gives at least this much at every alignment.
constexpr qsizetype kShortestBase64 = 4;

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isScalar(char32_t code) {
    return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

// What an echo may write for a space: the space itself, the no-break spaces ("&nbsp;",
// "&#160;", "%C2%A0" and "\u00a0" all decode to U+00A0; the figure and the narrow no-break
// space) and the other spaces of a fixed width.
bool isSpace(char16_t c) {
    return c == u' ' || c == 0x00a0 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

// Blanks that an echo may put inside a secret (a wrapped line, a JSON string broken up), or
// write for one of its spaces.
bool isBlank(char16_t c) {
    return isSpace(c) || c == u'\n' || c == u'\r' || c == u'\t';
}

// The byte that a character stands for when UTF-8 was read as ISO-8859-1 or as Windows-1252,
// which puts punctuation where ISO-8859-1 has its C1 controls ("Ã‘" for "Ñ", "â‚¬" for "€");
// -1 for none.
int misreadByte(char16_t c) {
    if (c <= 0xff)
        return c;
    static const QHash<char16_t, int> windows1252 = [] {
        QHash<char16_t, int> bytes;
        QStringDecoder decoder("windows-1252");
        for (int byte = 0x80; decoder.isValid() && byte < 0xa0; ++byte) {
            const QString decoded = decoder.decode(QByteArray(1, char(byte)));
            if (decoded.size() == 1 && decoded.front().unicode() > 0xff)
                bytes.insert(decoded.front().unicode(), byte);
        }
        return bytes;
    }();
    return windows1252.value(c, -1);
}

// How many units at `k` an echo may have put inside a secret without changing how it reads:
// a blank, NUL (UTF-16 read byte by byte), or any format character, which shows nothing (soft
// hyphen, zero-width space and joiners, marks of direction, invisible operators, byte order
// mark, the tags beyond the BMP); 0 for anything else.
qsizetype fillerUnits(const QString& text, qsizetype k) {
    const char16_t c = text.at(k).unicode();
    if (isBlank(c) || c == 0 || QChar::category(char32_t(c)) == QChar::Other_Format)
        return 1;
    if (!QChar::isHighSurrogate(c) || k + 1 >= text.size() || !text.at(k + 1).isLowSurrogate())
        return 0;
    const char32_t code = QChar::surrogateToUcs4(c, text.at(k + 1).unicode());
    return QChar::category(code) == QChar::Other_Format ? 2 : 0;
}

// How many continuation bytes a UTF-8 lead byte takes, and the range its first one must lie in
// (no overlong forms, no surrogates, nothing past U+10FFFF); 0 when it leads nothing.
struct Utf8Lead {
    int continuations = 0;
    int low = 0x80;
    int high = 0xbf;
    char32_t bits = 0;
};

Utf8Lead utf8Lead(int byte) {
    if (byte >= 0xc2 && byte <= 0xdf)
        return {1, 0x80, 0xbf, char32_t(byte & 0x1f)};
    if (byte >= 0xe0 && byte <= 0xef)
        return {2, byte == 0xe0 ? 0xa0 : 0x80, byte == 0xed ? 0x9f : 0xbf, char32_t(byte & 0x0f)};
    if (byte >= 0xf0 && byte <= 0xf4)
        return {3, byte == 0xf0 ? 0x90 : 0x80, byte == 0xf4 ? 0x8f : 0xbf, char32_t(byte & 0x07)};
    return {};
}

// One canonical text of a line: each of its UTF-16 units with the span of the line it came
// from. The line itself, read as it stands, needs no spans.
struct View {
    QString text;
    std::vector<int> begin; // where each unit's span starts; it ends where the next one starts
    int lineEnd = 0;        // the end of the last unit's span
    bool identity = false;

    int spanBegin(qsizetype i) const { return identity ? int(i) : begin[size_t(i)]; }
    int spanEnd(qsizetype i) const {
        if (identity)
            return int(i + 1);
        // The units of one escape share its span: the next unit with a span of its own starts
        // where this one ends.
        const int start = begin[size_t(i)];
        for (size_t next = size_t(i) + 1; next < begin.size(); ++next) {
            if (begin[next] != start)
                return begin[next];
        }
        return lineEnd;
    }
};

// The kinds of escape a decoding reads. JSON's backslash escapes and the console's own ones
// (\n, \r, \t, \xHH, \uXXXX, \UXXXXXXXX) are read apart: the console never escapes a backslash,
// so each of its escapes is read where it stands, whatever run of backslashes comes before it.
enum Escape {
    kPercent = 1,
    kJson = 2,
    kConsole = 4,
    kEntity = 8,
    kMisread = 16,
    kMarkup = 32, // tags, comments and processing instructions, dropped: "pa<b>ss</b>"
    kAll = kPercent | kJson | kEntity | kMisread | kMarkup,
};

// Decodes one layer of the escapes of the given kinds in `from`. Returns nothing when there was
// nothing to decode. Markup longer than `longestMarkup` is not read as such: an echo of a secret
// that it splits would run past the mask's reach anyway.
class Decoder {
public:
    Decoder(const View& from, int escapes, qsizetype longestMarkup)
        : m_from(from), m_text(from.text), m_escapes(escapes), m_longestMarkup(longestMarkup) {}

    // Writes the decoded text into `out` (whose buffers are reused); false when there was
    // nothing to decode.
    bool decode(View& out) {
        // Most lines hold nothing to decode: they are not copied.
        if (std::none_of(m_text.begin(), m_text.end(), [this](QChar c) { return starts(c); }))
            return false;
        m_out = &out;
        out.identity = false;
        out.text.resize(0);
        out.text.reserve(m_text.size());
        out.begin.clear();
        out.begin.reserve(size_t(m_text.size()));
        out.lineEnd = m_text.isEmpty() ? 0 : m_from.spanEnd(m_text.size() - 1);
        bool decoded = false;
        qsizetype i = 0;
        while (i < m_text.size()) {
            const qsizetype next = starts(m_text.at(i)) ? token(i) : 0;
            if (next > 0) {
                decoded = true;
                i = next;
                continue;
            }
            // What stands as it is, up to the next character that may start an escape.
            qsizetype end = i + 1;
            while (end < m_text.size() && !starts(m_text.at(end)))
                ++end;
            out.text.append(QStringView(m_text).mid(i, end - i));
            for (; i < end; ++i)
                out.begin.push_back(m_from.spanBegin(i));
        }
        return decoded;
    }

private:
    char16_t at(qsizetype i) const { return i < m_text.size() ? m_text.at(i).unicode() : 0; }

    // The character that the escape starting at `from` stands for.
    void put(char32_t code, qsizetype from) {
        const int b = m_from.spanBegin(from);
        const auto unit = [&](char16_t u) {
            m_out->text += QChar(u);
            m_out->begin.push_back(b);
        };
        if (QChar::requiresSurrogates(code)) {
            unit(QChar::highSurrogate(code));
            unit(QChar::lowSurrogate(code));
        } else {
            unit(char16_t(code));
        }
    }

    // Whether an escape of the kinds read may start with `c`.
    bool starts(QChar c) const {
        const char16_t u = c.unicode();
        return (u == u'%' && (m_escapes & kPercent)) ||
               (u == u'\\' && (m_escapes & (kJson | kConsole))) ||
               (u == u'&' && (m_escapes & kEntity)) || (u == u'<' && (m_escapes & kMarkup)) ||
               (u >= 0xc2 && u <= 0xf4 && (m_escapes & kMisread));
    }

    // Decodes the escape that starts at `i`, if one does; returns where it ends, or 0.
    qsizetype token(qsizetype i) {
        switch (at(i)) {
        case u'%':
            return percent(i);
        case u'\\':
            return backslash(i);
        case u'&':
            return entity(i);
        case u'<':
            return markup(i);
        default:
            return misreadUtf8(i);
        }
    }

    // The byte of "%HH" at `i`, or -1.
    int percentByte(qsizetype i) const {
        if (at(i) != u'%')
            return -1;
        const int high = hexValue(at(i + 1));
        const int low = hexValue(at(i + 2));
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    }

    qsizetype percent(qsizetype i) {
        // "%uXXXX", one UTF-16 unit, as JavaScript's escape() writes beyond Latin-1.
        if (at(i + 1) == u'u' || at(i + 1) == u'U') {
            const std::optional<char32_t> unit = hexDigits(i + 2, 4);
            if (!unit)
                return 0;
            put(*unit, i);
            return i + 6;
        }
        const int first = percentByte(i);
        if (first < 0)
            return 0;
        const Utf8Lead lead = utf8Lead(first);
        char32_t code = lead.bits;
        qsizetype next = i + 3;
        bool whole = lead.continuations > 0;
        for (int k = 0; whole && k < lead.continuations; ++k) {
            const int byte = percentByte(next);
            const int low = k == 0 ? lead.low : 0x80;
            const int high = k == 0 ? lead.high : 0xbf;
            whole = byte >= low && byte <= high;
            if (whole) {
                code = (code << 6) | char32_t(byte & 0x3f);
                next += 3;
            }
        }
        if (whole) {
            put(code, i);
            return next;
        }
        // A byte of no UTF-8 sequence: ISO-8859-1, as a form posted in that charset writes it.
        put(char32_t(first), i);
        return i + 3;
    }

    // The value of `count` hexadecimal digits at `i`, or nothing.
    std::optional<char32_t> hexDigits(qsizetype i, int count) const {
        char32_t value = 0;
        for (int k = 0; k < count; ++k) {
            const int digit = hexValue(at(i + k));
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + char32_t(digit);
        }
        return value;
    }

    qsizetype backslash(qsizetype i) {
        const char16_t c = at(i + 1);
        switch (c) {
        case u'u': {
            // One UTF-16 unit: a surrogate pair is two escapes, each a unit of its own.
            const std::optional<char32_t> unit = hexDigits(i + 2, 4);
            if (!unit)
                return 0;
            put(*unit, i);
            return i + 6;
        }
        case u'U': {
            const std::optional<char32_t> value = hexDigits(i + 2, 8);
            if (!value || !isScalar(*value))
                return 0;
            put(*value, i);
            return i + 10;
        }
        case u'x': {
            const std::optional<char32_t> value = hexDigits(i + 2, 2);
            if (!value)
                return 0;
            put(*value, i);
            return i + 4;
        }
        case u'n':
            return twoCharacters(i, u'\n');
        case u'r':
            return twoCharacters(i, u'\r');
        case u't':
            return twoCharacters(i, u'\t');
        default:
            break;
        }
        // JSON's other escapes, which the console never writes.
        if (!(m_escapes & kJson))
            return 0;
        switch (c) {
        case u'b':
            return twoCharacters(i, u'\b');
        case u'f':
            return twoCharacters(i, u'\f');
        case u'\\':
        case u'/':
        case u'"':
        case u'\'':
            return twoCharacters(i, c);
        default:
            return 0;
        }
    }

    qsizetype twoCharacters(qsizetype i, char32_t code) {
        put(code, i);
        return i + 2;
    }

    qsizetype entity(qsizetype i) {
        qsizetype next = i + 1;
        std::optional<char32_t> code;
        if (at(next) == u'#') {
            ++next;
            const bool hex = at(next) == u'x' || at(next) == u'X';
            if (hex)
                ++next;
            const qsizetype digits = next;
            while (at(next) == u'0') // leading zeros, however many, say nothing
                ++next;
            const qsizetype significant = next;
            char32_t value = 0;
            while (next - significant < 8) {
                const int digit =
                    hex ? hexValue(at(next))
                        : (at(next) >= u'0' && at(next) <= u'9' ? at(next) - u'0' : -1);
                if (digit < 0)
                    break;
                value = value * (hex ? 16 : 10) + char32_t(digit);
                ++next;
            }
            if (next == digits || value == 0 || !isScalar(value))
                return 0;
            code = value;
        } else {
            // The longest name that is an entity, as browsers read "&notit;" as "¬it;".
            std::string name;
            while (name.size() < html_entities::kLongestName &&
                   isAsciiAlnum(at(next + qsizetype(name.size()))))
                name += char(at(next + qsizetype(name.size())));
            for (; !name.empty(); name.pop_back()) {
                code = html_entities::named(name);
                if (code)
                    break;
            }
            if (!code)
                return 0;
            next += qsizetype(name.size());
        }
        if (at(next) == u';')
            ++next;
        put(*code, i);
        return next;
    }

    // Markup that an editor may put inside a word, dropped so that the letters around it meet:
    // a tag ("<b>", "</span>", "< b>", "<span style='x'>", "<wbr/>"), a comment ("<!-- x -->")
    // or a processing instruction ("<?php ?>"). Returns where it ends, or 0.
    qsizetype markup(qsizetype i) const {
        if (QStringView(m_text).mid(i).startsWith(u"<!--"))
            return closedBy(i, i + 4, u"-->");
        if (at(i + 1) == u'?')
            return closedBy(i, i + 2, u"?>");
        qsizetype next = i + 1;
        while (isBlank(at(next)))
            ++next;
        if (at(next) == u'/')
            ++next;
        return QChar::isLetter(at(next)) ? closedBy(i, next, u">") : 0;
    }

    // Where the markup that starts at `start` ends: past the first `close` from `from` on; 0
    // when a "<" comes first or the markup would be longer than the longest read.
    qsizetype closedBy(qsizetype start, qsizetype from, std::u16string_view close) const {
        const QStringView text(m_text);
        for (qsizetype next = from; next < text.size() && next - start < m_longestMarkup; ++next) {
            if (at(next) == close.front() && text.mid(next).startsWith(close))
                return next + qsizetype(close.size());
            if (at(next) == u'<')
                return 0;
        }
        return 0;
    }

    // UTF-8 read as ISO-8859-1 or Windows-1252: a lead byte's character followed by
    // continuation bytes' characters stands for the one character that the bytes encode.
    qsizetype misreadUtf8(qsizetype i) {
        const Utf8Lead lead = utf8Lead(at(i));
        if (lead.continuations == 0)
            return 0;
        char32_t code = lead.bits;
        for (int k = 0; k < lead.continuations; ++k) {
            const int byte = misreadByte(at(i + 1 + k));
            const int low = k == 0 ? lead.low : 0x80;
            const int high = k == 0 ? lead.high : 0xbf;
            if (byte < low || byte > high)
                return 0;
            code = (code << 6) | char32_t(byte & 0x3f);
        }
        const qsizetype next = i + 1 + lead.continuations;
        put(code, i);
        return next;
    }

    const View& m_from;
    const QString& m_text;
    int m_escapes;
    qsizetype m_longestMarkup;
    View* m_out = nullptr;
};

// Letters compared without their case: an echo may change it ("CONTRASEÑA"). The dotted
// capital I and the dotless small i, which an echo in Turkish capitals or small letters writes
// for "i" and "I", read as "i": Unicode folds neither of them alone.
char16_t folded(char16_t c) {
    if (c == 0x0130 || c == 0x0131)
        return u'i';
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// The end of `needle` in `view` when it starts at `i`, or -1. Blanks and other fillers put
// inside it are passed over, as many as a wrapped echo may put there (a budget, so that a long
// run of blanks costs each start little); a "+" stands for a space, and any blank for a blank.
qsizetype matchAt(const QString& view, qsizetype i, const QString& needle) {
    qsizetype k = i;
    qsizetype fillers = 2 * needle.size() + 8; // in units
    for (qsizetype j = 0; j < needle.size();) {
        if (k >= view.size())
            return -1;
        const char16_t c = view.at(k).unicode();
        const char16_t want = needle.at(j).unicode();
        if (folded(c) == want || (c == u'+' && want == u' ') || (isBlank(c) && isBlank(want))) {
            ++j;
            ++k;
        } else if (const qsizetype units = j > 0 ? fillerUnits(view, k) : 0;
                   units > 0 && fillers >= units) {
            fillers -= units;
            k += units;
        } else {
            return -1;
        }
    }
    return k;
}

// The base64 characters that a secret's bytes alone decide, when it lies `offset` bytes into
// a group of three: the characters of the surrounding bytes are left out on either side.
QString base64Core(const QByteArray& bytes, int offset, QByteArray::Base64Options alphabet) {
    const QByteArray padded = QByteArray(offset, '\0') + bytes + QByteArray(2, '\0');
    const QByteArray encoded = padded.toBase64(alphabet | QByteArray::OmitTrailingEquals);
    const qsizetype first = (8 * offset + 5) / 6;
    const qsizetype last = (8 * (offset + bytes.size())) / 6; // one past
    if (last - first < kShortestBase64)
        return QString();
    return QString::fromLatin1(encoded.mid(first, last - first));
}

// Percent escapes with lower-case digits.
QString lowerCaseEscapes(const QString& escaped) {
    QString out = escaped;
    for (qsizetype i = 0; i + 2 < out.size(); ++i) {
        if (out.at(i) == QLatin1Char('%')) {
            out[i + 1] = out.at(i + 1).toLower();
            out[i + 2] = out.at(i + 2).toLower();
        }
    }
    return out;
}

// Every character as a numeric HTML entity, decimal or hexadecimal.
QString htmlNumeric(const QString& text, int base) {
    QString out;
    for (const char32_t code : text.toUcs4())
        out += (base == 16 ? QStringLiteral("&#x") : QStringLiteral("&#")) +
               QString::number(code, base) + QLatin1Char(';');
    return out;
}

// A secret inside a JSON string as encoders write it: quotes and backslashes escaped; the
// slash escaped or not; the five controls that have one by their short escape or all of them as
// \uXXXX; everything beyond ASCII escaped or not; the hexadecimal digits in either case.
struct JsonStyle {
    bool slash = true;
    bool shortControls = false;
    bool beyondAscii = true;
    bool upperCase = false;
};

QString jsonEscaped(const QString& text, JsonStyle style = {}) {
    constexpr std::u16string_view kControls = u"\b\f\n\r\t";
    constexpr std::string_view kShort = "bfnrt";
    QString escaped;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const std::size_t control = kControls.find(u);
        if (u == u'"' || u == u'\\' || (u == u'/' && style.slash)) {
            escaped += QLatin1Char('\\');
            escaped += c;
        } else if (style.shortControls && control != std::u16string_view::npos) {
            escaped += QLatin1Char('\\');
            escaped += QLatin1Char(kShort[control]);
        } else if (u < 0x20 || (u > 0x7e && style.beyondAscii)) {
            const QString hex = QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0'));
            escaped += QStringLiteral("\\u") + (style.upperCase ? hex.toUpper() : hex);
        } else {
            escaped += c;
        }
    }
    return escaped;
}
// The secret's UTF-8 read as Windows-1252.
QString misreadAsWindows1252(const QString& secret) {
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(secret.toUtf8()) : QString();
}

// A dump of the bytes in hexadecimal, as one run ("deadbeef") or byte by byte with the
// separators dumps use ("de:ad:be:ef", "de-ad", "de ad", "0xDE,0xAD"); none when the bytes are
// too few not to mask ordinary numbers.
QList<QString> hexDumps(const QByteArray& bytes) {
    if (bytes.size() * 2 < kShortestBase64)
        return {};
    QList<QString> dumps{QString::fromLatin1(bytes.toHex())};
    for (const char separator : {':', '-', ' ', ','})
        dumps << QString::fromLatin1(bytes.toHex(separator));
    QStringList prefixed;
    for (const char byte : bytes)
        prefixed << QStringLiteral("0x%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
    for (const QString& separator : {QStringLiteral(","), QStringLiteral(" "), QString()})
        dumps << prefixed.join(separator);
    return dumps;
}
} // namespace

void SecretMask::add(const QString& secret) {
    if (secret.isEmpty())
        return;
    // Secret made only of the mask's own dots: "•••" shows it anyway.
    if (std::all_of(secret.begin(), secret.end(),
                    [](QChar c) { return c == kMasked.front() || isBlank(c.unicode()); }))
        return;
    QList<QString> needles{secret, secret.normalized(QString::NormalizationForm_C),
                           secret.normalized(QString::NormalizationForm_D)};
    // The secret in each form an echo gives it, looked for as it stands too: what comes before
    // it in the line (a "%" before hexadecimal digits, a backslash before an escape), or what
    // the secret itself holds (a backslash, an "&lt"), changes how the line decodes, never
    // whether it holds these.
    const QString formEncoded = QString::fromLatin1(encodeForm({{QString(), secret}}).mid(1));
    const QString percentEncoded = QString::fromLatin1(secret.toUtf8().toPercentEncoding());
    needles
        << formEncoded << lowerCaseEscapes(formEncoded) << percentEncoded
        << lowerCaseEscapes(percentEncoded) << secret.toHtmlEscaped() << htmlNumeric(secret, 10)
        << htmlNumeric(secret, 16)
        << htmlNumeric(secret, 16).toUpper().replace(QStringLiteral("&#X"), QStringLiteral("&#x"))
        << QString::fromLatin1(secret.toUtf8()) << misreadAsWindows1252(secret)
        << escapedForConsole(secret);
    // In capitals as Unicode writes them ("STRASSE" for "straße"): the line is searched in
    // capitals too, where they are longer than its letters.
    if (const QString upper = secret.toUpper(); upper.size() != secret.size())
        needles << upper;
    needles << hexDumps(secret.toUtf8());
    // What an echo may have lost of it: a charset's marks for its letters, its blanks, its
    // letters' marks; and its UTF-8 in two more charsets.
    needles << lossy_forms::of(secret);
    for (const bool slash : {true, false}) {
        for (const bool shortControls : {true, false}) {
            for (const bool beyondAscii : {true, false}) {
                for (const bool upperCase : {false, true})
                    needles << jsonEscaped(secret, {slash, shortControls, beyondAscii, upperCase});
            }
        }
    }
    // The bytes of the forms that carry the secret, any of which may come back as base64.
    QList<QByteArray> carried{secret.toUtf8(), formEncoded.toLatin1(), percentEncoded.toLatin1(),
                              jsonEscaped(secret).toUtf8()};
    if (std::all_of(secret.begin(), secret.end(), [](QChar c) { return c.unicode() <= 0xff; }))
        carried << secret.toLatin1();
    for (const QByteArray& bytes : carried) {
        for (int offset = 0; offset < 3; ++offset) {
            for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding})
                needles << base64Core(bytes, offset, alphabet);
        }
    }
    // Kept case-folded: the line is compared letter by letter without its case.
    for (const QString& needle : needles) {
        QString kept = needle;
        for (QChar& c : kept)
            c = QChar(folded(c.unicode()));
        if (!kept.isEmpty() && !m_needles.contains(kept))
            m_needles << kept;
    }
}

namespace {
using Spans = QList<std::pair<int, int>>; // [begin, end) of the line

// The needles by their first unit, for a quick pass over the units that start none. Any blank,
// and a "+" as forms write a space, may start a needle that starts with a blank.
class NeedleIndex {
public:
    explicit NeedleIndex(const QList<QString>& needles) : m_starts(0x10000, false) {
        for (const QString& needle : needles) {
            const char16_t first = needle.front().unicode();
            if (isBlank(first))
                m_startingWithBlank.append(&needle);
            else
                m_byFirst[first].append(&needle);
            m_starts[first] = true;
        }
    }

    // Adds the span of the line of every needle found in `view`.
    void search(const View& view, Spans& spans) const {
        const QString& t = view.text;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t c = folded(t.at(i).unicode());
            if (isBlank(c) || c == u'+')
                find(view, i, m_startingWithBlank, spans);
            if (!m_starts[c] || isBlank(c))
                continue;
            const auto found = m_byFirst.constFind(c);
            if (found != m_byFirst.cend())
                find(view, i, *found, spans);
        }
    }

private:
    static void find(const View& view, qsizetype i, const QList<const QString*>& needles,
                     Spans& spans) {
        for (const QString* needle : needles) {
            const qsizetype end = matchAt(view.text, i, *needle);
            if (end > i)
                spans.append({view.spanBegin(i), view.spanEnd(end - 1)});
        }
    }

    QHash<char16_t, QList<const QString*>> m_byFirst;
    QList<const QString*> m_startingWithBlank;
    std::vector<bool> m_starts; // the units that start a needle
};

// The view in capitals as Unicode writes them ("SS" for "ß", "FI" for "ﬁ"), each unit keeping
// the span of the character it came from; false when that changes nothing of its length, for
// then comparing without case already reads it so.
bool inCapitals(const View& from, View& out) {
    const QString& t = from.text;
    if (std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0xdf; }) ||
        t.toUpper().size() == t.size())
        return false;
    out.identity = false;
    out.text.resize(0);
    out.begin.clear();
    out.lineEnd = from.spanEnd(t.size() - 1);
    for (qsizetype i = 0; i < t.size();) {
        const qsizetype units = t.at(i).isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
        const QString upper = t.mid(i, units).toUpper();
        out.text += upper;
        out.begin.insert(out.begin.end(), size_t(upper.size()), from.spanBegin(i));
        i += units;
    }
    return true;
}

// The spans of the line that hold a needle: in the line as it stands; with each kind of escape
// read alone, so that what looks like an escape of another kind (the "&gt" of a password in a
// misread echo) stays as it is; and with every kind at once, layer upon layer, for a secret
// encoded in several ways. Each of these is searched in capitals too. Markup is read up to
// `longestMarkup` characters.
Spans spansOf(const QString& text, const NeedleIndex& index, qsizetype longestMarkup) {
    Spans spans;
    View capitals;
    const auto search = [&](const View& view) {
        index.search(view, spans);
        if (inCapitals(view, capitals))
            index.search(capitals, spans);
    };
    View line;
    line.text = text;
    line.identity = true;
    search(line);
    View scratch;
    for (const int escapes : {kPercent, kJson, kConsole, kEntity, kMisread, kMarkup}) {
        if (Decoder(line, escapes, longestMarkup).decode(scratch))
            search(scratch);
    }
    View layers[2];
    const View* from = &line;
    for (int layer = 0; layer < kDecodings; ++layer) {
        View& to = layers[layer % 2];
        if (!Decoder(*from, kAll, longestMarkup).decode(to))
            break;
        search(to);
        from = &to;
    }
    return spans;
}

// The line's first `keep` characters with each span, and spans that touch as one, written as
// the mask; a span that the cut splits is masked up to it.
QString masked(const QString& text, Spans spans, qsizetype keep) {
    std::sort(spans.begin(), spans.end());
    QString out;
    out.reserve(keep);
    qsizetype written = 0; // the line up to here is in `out`
    for (qsizetype s = 0; s < spans.size() && spans.at(s).first < keep;) {
        const int begin = spans.at(s).first;
        int end = spans.at(s).second;
        for (++s; s < spans.size() && spans.at(s).first <= end; ++s)
            end = std::max(end, spans.at(s).second);
        out += QStringView(text).mid(written, begin - written);
        out += QStringView(kMasked);
        written = std::min(qsizetype(end), keep);
    }
    out += QStringView(text).mid(written, keep - written);
    return out;
}
} // namespace

QString SecretMask::apply(const QString& text) const {
    return apply(text, text.size());
}

QString SecretMask::apply(const QString& text, qsizetype keep) const {
    keep = std::clamp(keep, qsizetype(0), text.size());
    const QString kept = keep == text.size() ? text : text.left(keep);
    if (m_needles.isEmpty() || text.isEmpty())
        return kept;
    const Spans spans = spansOf(text, NeedleIndex(m_needles), reach());
    return spans.isEmpty() ? kept : masked(text, spans, keep);
}

qsizetype SecretMask::reach() const {
    qsizetype longest = 0;
    for (const QString& needle : m_needles)
        longest = std::max(longest, needle.size());
    // The longest needle (itself a form escaped character by character, "&#xf1;" for "ñ"), with
    // as many fillers inside it as matchAt passes over, and each of its units escaped again the
    // longest way: a character beyond the BMP percent-encoded ("%F0%9F%98%80") or as a console
    // escape ("\U0001f600"), or a filler by the longest entity name ("&ZeroWidthSpace;").
    constexpr qsizetype kLongestEscape =
        std::max(qsizetype(12), qsizetype(html_entities::kLongestName) + 2);
    return (3 * longest + 8) * kLongestEscape;
}
