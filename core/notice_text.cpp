#include "notice_text.h"

#include "core/html_entities.h"
#include "core/notice_markup.h"

#include <algorithm>
#include <string>

namespace notice_markup {

// ---------------------------------------------------------------------------------------------
// Characters

bool isHtmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString asciiLower(QStringView text) {
    QString lower = text.toString();
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return lower;
}

// Text as the document may take it: HTML white space becomes a space (a line feed, or CR LF, a
// line feed); control characters go;
// line and paragraph separators (which Qt would turn into lines and blocks that no element
// counts) become a space; the characters Qt uses inside a document (object replacement, frame
// marks), other non-characters and lone surrogates become U+FFFD.
QString sanitized(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            // A line feed stays one (white space that preformatted text keeps); CR LF is one.
            if (c == u'\n' || i + 1 >= text.size() || text[i + 1] != u'\n')
                out += u'\n';
        } else if (isHtmlSpace(c) || c == u'\u2028' || c == u'\u2029') {
            out += u' ';
        } else if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
            continue;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += text[i];
                out += text[++i];
            } else {
                out += kReplacement;
            }
        } else if (QChar::isLowSurrogate(c) || c == u'\ufffc' || (c >= 0xfdd0 && c <= 0xfdef) ||
                   c == 0xfffe || c == 0xffff) {
            out += kReplacement;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Characters from U+0300 on (combining marks, scripts shaped or written right to left, ideographs,
// emoji) cost Qt several times what Latin letters do, most of all where directions alternate.
int charWeight(QChar c) {
    return c.unicode() < 0x300 ? 1 : kComplexCharWeight;
}

// Appends `c` as HTML writes it in text and in quoted attribute values.
void appendEscaped(QString& out, QChar c) {
    switch (c.unicode()) {
    case u'&':
        out += u"&amp;";
        break;
    case u'<':
        out += u"&lt;";
        break;
    case u'>':
        out += u"&gt;";
        break;
    case u'"':
        out += u"&quot;";
        break;
    default:
        out += c;
    }
}

QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        appendEscaped(out, c);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Character references

static void appendCodePoint(QString& out, char32_t code) {
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        code = kReplacement;
    out += QStringView(QString::fromUcs4(&code, 1));
}

// Replaces character references (&amp; &#233; &#xE9;) by their characters; one that is not
// known stays as it is written. Named references need their semicolon.
// The character of a numeric reference whose digits (or 'x' and hexadecimal digits) start at
// `at`, appended to `out`; where the reference ends, or -1 when it has no digits.
static qsizetype numericReference(QStringView text, qsizetype at, QString& out) {
    const bool hex = at < text.size() && (text[at] == u'x' || text[at] == u'X');
    if (hex)
        ++at;
    const qsizetype digitsFrom = at;
    char32_t code = 0;
    while (at < text.size()) {
        const char16_t c = text[at].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        ++at;
    }
    if (at == digitsFrom)
        return -1;
    if (at < text.size() && text[at] == u';')
        ++at;
    appendCodePoint(out, code);
    return at;
}

QString decodeReferences(QStringView text) {
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, amp - i);
        i = amp + 1;
        if (i < text.size() && text[i] == u'#') {
            const qsizetype end = numericReference(text, i + 1, out);
            if (end < 0)
                out += u'&';
            else
                i = end;
            continue;
        }
        qsizetype at = i;
        while (at < text.size() && at - i < 10 &&
               (isAsciiLetter(text[at]) || (text[at] >= u'0' && text[at] <= u'9')))
            ++at;
        if (at > i && at < text.size() && text[at] == u';') {
            const std::string name = text.mid(i, at - i).toLatin1().toStdString();
            if (const std::optional<char32_t> code = html_entities::named(name)) {
                appendCodePoint(out, *code);
                i = at + 1;
                continue;
            }
        }
        out += u'&';
    }
    return out;
}

} // namespace notice_markup
