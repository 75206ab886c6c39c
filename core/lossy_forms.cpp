/*
 * Lists the forms a text takes after conversions that lose or misread its characters: blanks
 * dropped, letters transliterated, UTF-8 bytes read in another charset, or characters replaced by
 * marks. of() builds the candidates with the helpers above it, then leaves out those equal to the
 * text, those with too few letters or digits left, and repeats. The helpers keep no state, and
 * each works on the whole text.
 */
#include "lossy_forms.h"

#include <algorithm>
#include <array>

namespace lossy_forms {

namespace {

// The characters of bytes 0x80 to 0xFF in the two charsets that Qt does not decode.
constexpr std::array<char16_t, 128> kMacRoman = {
    0x00c4, 0x00c5, 0x00c7, 0x00c9, 0x00d1, 0x00d6, 0x00dc, 0x00e1, 0x00e0, 0x00e2, 0x00e4, 0x00e3,
    0x00e5, 0x00e7, 0x00e9, 0x00e8, 0x00ea, 0x00eb, 0x00ed, 0x00ec, 0x00ee, 0x00ef, 0x00f1, 0x00f3,
    0x00f2, 0x00f4, 0x00f6, 0x00f5, 0x00fa, 0x00f9, 0x00fb, 0x00fc, 0x2020, 0x00b0, 0x00a2, 0x00a3,
    0x00a7, 0x2022, 0x00b6, 0x00df, 0x00ae, 0x00a9, 0x2122, 0x00b4, 0x00a8, 0x2260, 0x00c6, 0x00d8,
    0x221e, 0x00b1, 0x2264, 0x2265, 0x00a5, 0x00b5, 0x2202, 0x2211, 0x220f, 0x03c0, 0x222b, 0x00aa,
    0x00ba, 0x03a9, 0x00e6, 0x00f8, 0x00bf, 0x00a1, 0x00ac, 0x221a, 0x0192, 0x2248, 0x2206, 0x00ab,
    0x00bb, 0x2026, 0x00a0, 0x00c0, 0x00c3, 0x00d5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201c, 0x201d,
    0x2018, 0x2019, 0x00f7, 0x25ca, 0x00ff, 0x0178, 0x2044, 0x20ac, 0x2039, 0x203a, 0xfb01, 0xfb02,
    0x2021, 0x00b7, 0x201a, 0x201e, 0x2030, 0x00c2, 0x00ca, 0x00c1, 0x00cb, 0x00c8, 0x00cd, 0x00ce,
    0x00cf, 0x00cc, 0x00d3, 0x00d4, 0xf8ff, 0x00d2, 0x00da, 0x00db, 0x00d9, 0x0131, 0x02c6, 0x02dc,
    0x00af, 0x02d8, 0x02d9, 0x02da, 0x00b8, 0x02dd, 0x02db, 0x02c7,
};
// Indexed by the byte less 0x80, as is the table above: an entry's place is its meaning, so one
// added or removed would shift all that follow.
constexpr std::array<char16_t, 128> kCp437 = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef,
    0x00ee, 0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa,
    0x00f1, 0x00d1, 0x00aa, 0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255d, 0x255c, 0x255b, 0x2510, 0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c, 0x2588, 0x2584, 0x258c, 0x2590, 0x2580,
    0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4, 0x03a6, 0x0398, 0x03a9, 0x03b4,
    0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00f7, 0x2248,
    0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

// Letters that lose no mark but are written as others when a text is transliterated.
struct Spelling {
    // One UTF-16 unit, compared with one QChar at a time: a letter that needs a surrogate pair
    // could never match.
    char16_t letter;
    const char* ascii;
};
// Unicode gives these letters no decomposition, so normalizing leaves them whole and they need a
// spelling of their own.
constexpr Spelling kSpellings[] = {
    {u'ß', "ss"}, {u'ẞ', "SS"}, {u'æ', "ae"}, {u'Æ', "AE"}, {u'œ', "oe"}, {u'Œ', "OE"},
    {u'ø', "o"},  {u'Ø', "O"},  {u'đ', "d"},  {u'Đ', "D"},  {u'ł', "l"},  {u'Ł', "L"},
    {u'þ', "th"}, {u'Þ', "TH"}, {u'ð', "d"},  {u'Ð', "D"},  {u'ı', "i"},
};

bool isBlank(QChar c) {
    // Covers tabs, line breaks and the no-break space too, not just the plain blank.
    return c.isSpace();
}

QString withoutBlanks(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (!isBlank(c))
            out += c;
    }
    return out;
}

// Each character beyond ASCII (a pair as one) as `mark`.
QString marked(const QString& text, QChar mark) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        out += mark;
        // Skips the pair's second half, so an emoji gives one mark; a surrogate without its
        // partner gives one as well.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return out;
}

// The UTF-8 of `text` read back a byte at a time: ASCII as itself, each byte beyond it as
// `high` names it.
template <typename High> QString bytesReadBack(const QString& text, High high) {
    // The result can be longer than the text: "ñ" is two bytes in UTF-8 and "€" three, and each
    // byte becomes a character.
    QString out;
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes)
        out += uchar(byte) < 0x80 ? QChar(QLatin1Char(byte)) : QChar(high(uchar(byte)));
    return out;
}

// Each byte of the UTF-8 beyond ASCII as `mark`.
QString bytesMarked(const QString& text, QChar mark) {
    return bytesReadBack(text, [mark](uchar) { return mark; });
}

QString transliterated(const QString& text) {
    QString out;
    // Decomposing comes first because it splits "ñ" into "n" and a combining mark, which the loop
    // then drops. It also lets "Ǿ" reach the table as "Ø". Letters of other scripts pass through,
    // so the result need not be ASCII.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        const auto spelling = std::find_if(std::begin(kSpellings), std::end(kSpellings),
                                           [c](const Spelling& s) { return s.letter == c; });
        out += spelling != std::end(kSpellings) ? QString::fromLatin1(spelling->ascii) : QString(c);
    }
    return out;
}

QString utf8ReadAs(const QString& text, const std::array<char16_t, 128>& high) {
    // The callback gets bytes from 0x80 up only, which keeps the index within 0 to 127: "é", 0xC3
    // 0xA9 in UTF-8, reads entries 0x43 and 0x29.
    return bytesReadBack(text, [&high](uchar byte) { return high[byte - 0x80]; });
}

qsizetype keptLetters(const QString& form) {
    return std::count_if(form.begin(), form.end(), [](QChar c) {
        return c.isLetterOrNumber() && c != QChar::ReplacementCharacter;
    });
}

} // namespace

QList<QString> of(const QString& secret) {
    const QString plain = transliterated(secret);
    // Blanks are taken out after transliterating as well, since decomposing can add some: a lone
    // "´" becomes a blank and a mark.
    QList<QString> all{withoutBlanks(secret), plain, withoutBlanks(plain),
                       utf8ReadAs(secret, kMacRoman), utf8ReadAs(secret, kCp437)};
    // A charset's marks, with the blanks and without them (a form that lost both).
    for (const QString& text : {secret, withoutBlanks(secret)}) {
        for (const QChar mark : {QChar(u'?'), QChar(QChar::ReplacementCharacter)})
            all << marked(text, mark) << bytesMarked(text, mark);
    }
    QList<QString> forms;
    for (const QString& form : all) {
        // The text itself is never in the list, so a plain ASCII text without blanks gives an
        // empty one, while "ab cd" can give only "abcd". The letter count drops forms that are
        // mostly marks: a word all in Cyrillic becomes a row of "?" with none kept.
        if (form != secret && keptLetters(form) >= kFewestKept && !forms.contains(form))
            forms << form;
    }
    return forms;
}

} // namespace lossy_forms
