#include "notice_markup.h"

#include "core/notice_builder.h"
#include "core/notice_text.h"

#include <algorithm>

namespace notice_markup {
namespace {

// Elements whose content is no text to show: skipped up to their end tag, unread.
bool isDroppedWhole(QStringView lowerName) {
    static constexpr const char16_t* names[] = {u"script",   u"style",    u"title",
                                                u"textarea", u"xmp",      u"iframe",
                                                u"noembed",  u"noframes", u"noscript"};
    for (const char16_t* name : names)
        if (lowerName == QStringView(name))
            return true;
    return false;
}

bool hasAttribute(const Attributes& attributes, QStringView name) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [name](const auto& entry) { return entry.first == name; });
}

// ---------------------------------------------------------------------------------------------
// The tokenizer: tags, their attributes, text and character references, as tolerant as a
// browser. A tag cut off by the end of the input is dropped.

class Tokenizer {
public:
    Tokenizer(QStringView input, Builder& builder) : m_in(input), m_builder(builder) {}
    void run();

private:
    bool at(qsizetype i, char16_t c) const { return i < m_in.size() && m_in[i] == c; }
    bool isNameEnd(qsizetype i) const {
        return i >= m_in.size() || isHtmlSpace(m_in[i].unicode()) || m_in[i] == u'/' ||
               m_in[i] == u'>';
    }
    // Past the next '>' from `from`, or the end.
    qsizetype skipPast(qsizetype from, QStringView end) const {
        const qsizetype found = m_in.indexOf(end, from);
        return found < 0 ? m_in.size() : found + end.size();
    }
    // A start tag at m_pos ('<' and a letter); false when the input ends inside it.
    bool startTag();
    // The attribute at `i`, and `i` past it; false when the input ends inside it.
    bool attribute(qsizetype& i, QStringView& key, QStringView& value) const;
    bool endTag();
    void skipContent(QStringView name);
    void text(qsizetype end);

    QStringView m_in;
    Builder& m_builder;
    qsizetype m_pos = 0;
};

void Tokenizer::run() {
    const qsizetype n = m_in.size();
    while (m_pos < n && !m_builder.finished()) {
        if (m_in[m_pos] != u'<') {
            const qsizetype next = m_in.indexOf(u'<', m_pos);
            text(next < 0 ? n : next);
            continue;
        }
        if (m_pos + 1 < n && isAsciiLetter(m_in[m_pos + 1])) {
            if (!startTag())
                return;
        } else if (at(m_pos + 1, u'/') && m_pos + 2 < n) {
            if (isAsciiLetter(m_in[m_pos + 2])) {
                if (!endTag())
                    return;
            } else {
                m_pos = skipPast(m_pos + 2, u">"); // "</>" or a bogus comment
            }
        } else if (at(m_pos + 1, u'!')) {
            m_pos = m_in.mid(m_pos).startsWith(u"<!--") ? skipPast(m_pos + 2, u"-->")
                                                        : skipPast(m_pos + 2, u">");
        } else if (at(m_pos + 1, u'?')) {
            m_pos = skipPast(m_pos + 2, u">");
        } else {
            // A '<' that starts nothing is text.
            const qsizetype next = m_in.indexOf(u'<', m_pos + 1);
            text(next < 0 ? n : next);
        }
    }
}

bool Tokenizer::startTag() {
    const qsizetype n = m_in.size();
    qsizetype i = m_pos + 1;
    const qsizetype nameFrom = i;
    while (!isNameEnd(i))
        ++i;
    const QStringView name = m_in.mid(nameFrom, i - nameFrom);
    const Tag tag = tagOf(name);
    const bool reads = m_builder.readsAttributes(tag);
    Attributes attributes;
    for (;;) {
        while (i < n && (isHtmlSpace(m_in[i].unicode()) || m_in[i] == u'/'))
            ++i;
        if (i >= n)
            return false;
        if (m_in[i] == u'>') {
            ++i;
            break;
        }
        QStringView key;
        QStringView value;
        if (!attribute(i, key, value))
            return false;
        // The first of two attributes of one name counts; past a few, none is kept (no allowed
        // element has more).
        if (reads && attributes.size() < kKeptAttributes) {
            const QString lowerKey = asciiLower(key);
            if (!hasAttribute(attributes, lowerKey))
                attributes.emplace_back(lowerKey, decodeReferences(value));
        }
    }
    m_pos = i;
    if (isDroppedWhole(name))
        skipContent(name);
    else
        m_builder.startTag(tag, attributes);
    return true;
}

bool Tokenizer::attribute(qsizetype& i, QStringView& key, QStringView& value) const {
    const qsizetype n = m_in.size();
    const qsizetype keyFrom = i++;
    while (i < n && !isHtmlSpace(m_in[i].unicode()) && m_in[i] != u'/' && m_in[i] != u'>' &&
           m_in[i] != u'=')
        ++i;
    key = m_in.mid(keyFrom, i - keyFrom);
    qsizetype j = i;
    while (j < n && isHtmlSpace(m_in[j].unicode()))
        ++j;
    value = {};
    if (!at(j, u'='))
        return true;
    i = j + 1;
    while (i < n && isHtmlSpace(m_in[i].unicode()))
        ++i;
    if (i >= n)
        return false;
    if (m_in[i] == u'"' || m_in[i] == u'\'') {
        const qsizetype close = m_in.indexOf(m_in[i], i + 1);
        if (close < 0)
            return false;
        value = m_in.mid(i + 1, close - i - 1);
        i = close + 1;
    } else {
        const qsizetype valueFrom = i;
        while (i < n && !isHtmlSpace(m_in[i].unicode()) && m_in[i] != u'>')
            ++i;
        value = m_in.mid(valueFrom, i - valueFrom);
    }
    return true;
}

bool Tokenizer::endTag() {
    qsizetype i = m_pos + 2;
    const qsizetype nameFrom = i;
    while (!isNameEnd(i))
        ++i;
    const Tag tag = tagOf(m_in.mid(nameFrom, i - nameFrom));
    const qsizetype close = m_in.indexOf(u'>', i);
    if (close < 0)
        return false;
    m_pos = close + 1;
    m_builder.endTag(tag);
    return true;
}

// Skips everything up to the end tag of `name` (script, style ...), or to the end.
void Tokenizer::skipContent(QStringView name) {
    const QString end = QStringLiteral("</") + name.toString();
    qsizetype from = m_pos;
    for (;;) {
        const qsizetype found = m_in.indexOf(end, from, Qt::CaseInsensitive);
        if (found < 0) {
            m_pos = m_in.size();
            return;
        }
        if (isNameEnd(found + end.size())) {
            m_pos = skipPast(found + end.size(), u">");
            return;
        }
        from = found + 1;
    }
}

void Tokenizer::text(qsizetype end) {
    m_builder.text(sanitized(decodeReferences(m_in.mid(m_pos, end - m_pos))));
    m_pos = end;
}

} // namespace

RebuiltMessage rebuild(QStringView markup, const Families& installed) {
    Builder builder(installed);
    Tokenizer(markup, builder).run();
    return builder.result();
}

} // namespace notice_markup
