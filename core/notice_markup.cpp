#include "notice_markup.h"

#include "core/html_entities.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <QColor>
#include <QHash>
#include <string>
#include <utility>
#include <vector>

namespace notice_markup {
namespace {

constexpr char16_t kBreakOpportunity = u'\u200b';
constexpr char16_t kReplacement = u'\ufffd';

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

// Text as the document may take it: HTML white space becomes a space; control characters go;
// line and paragraph separators (which Qt would turn into lines and blocks that no element
// counts) become a space; the characters Qt uses inside a document (object replacement, frame
// marks), other non-characters and lone surrogates become U+FFFD.
QString sanitized(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isHtmlSpace(c) || c == u'\u2028' || c == u'\u2029') {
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

void appendCodePoint(QString& out, char32_t code) {
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        code = kReplacement;
    out += QStringView(QString::fromUcs4(&code, 1));
}

// Replaces character references (&amp; &#233; &#xE9;) by their characters; one that is not
// known stays as it is written. Named references need their semicolon.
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
            qsizetype at = i + 1;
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
            if (at == digitsFrom) {
                out += u'&';
                continue;
            }
            if (at < text.size() && text[at] == u';')
                ++at;
            appendCodePoint(out, code);
            i = at;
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

// ---------------------------------------------------------------------------------------------
// The allow-list

enum class Tag {
    None,
    B,
    Strong,
    I,
    Em,
    U,
    S,
    Small,
    Big,
    Sub,
    Sup,
    Font,
    Span,
    P,
    Div,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    Br,
    Ul,
    Ol,
    Li,
    Table,
    Tr,
    Td,
    Th,
    A,
    Img,
};

struct TagName {
    const char16_t* name;
    Tag tag;
};
constexpr TagName kTags[] = {
    {u"b", Tag::B},         {u"strong", Tag::Strong}, {u"i", Tag::I},         {u"em", Tag::Em},
    {u"u", Tag::U},         {u"s", Tag::S},           {u"small", Tag::Small}, {u"big", Tag::Big},
    {u"sub", Tag::Sub},     {u"sup", Tag::Sup},       {u"font", Tag::Font},   {u"span", Tag::Span},
    {u"p", Tag::P},         {u"div", Tag::Div},       {u"h1", Tag::H1},       {u"h2", Tag::H2},
    {u"h3", Tag::H3},       {u"h4", Tag::H4},         {u"h5", Tag::H5},       {u"h6", Tag::H6},
    {u"br", Tag::Br},       {u"ul", Tag::Ul},         {u"ol", Tag::Ol},       {u"li", Tag::Li},
    {u"table", Tag::Table}, {u"tr", Tag::Tr},         {u"td", Tag::Td},       {u"th", Tag::Th},
    {u"a", Tag::A},         {u"img", Tag::Img},
};

// The element a tag names, in any case of ASCII letters.
Tag tagOf(QStringView name) {
    if (name.size() > 6)
        return Tag::None;
    for (const TagName& entry : kTags)
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.tag;
    return Tag::None;
}

QStringView nameOf(Tag tag) {
    for (const TagName& entry : kTags)
        if (entry.tag == tag)
            return QStringView(entry.name);
    return {};
}

bool isHeading(Tag tag) {
    return tag >= Tag::H1 && tag <= Tag::H6;
}

// Elements that start and end a block: a paragraph open around them closes first, and a word
// does not run across their edges.
bool isBlock(Tag tag) {
    return tag == Tag::P || tag == Tag::Div || isHeading(tag) || tag == Tag::Ul || tag == Tag::Ol ||
           tag == Tag::Li || tag == Tag::Table || tag == Tag::Tr || tag == Tag::Td ||
           tag == Tag::Th;
}

int weightOf(Tag tag) {
    if (tag == Tag::Li)
        return kItemWeight;
    if (tag == Tag::Td || tag == Tag::Th)
        return kCellWeight;
    if (isBlock(tag) || tag == Tag::Br || tag == Tag::Img)
        return kBlockWeight;
    return kInlineWeight;
}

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

using Attributes = std::vector<std::pair<QString, QString>>;
constexpr std::size_t kKeptAttributes = 16;

QString attribute(const Attributes& attributes, QStringView name) {
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return {};
}

bool hasAttribute(const Attributes& attributes, QStringView name) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [name](const auto& entry) { return entry.first == name; });
}

// A whole number of at most six digits within [low, high]; -1 otherwise.
int number(QStringView text, int low, int high) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 6)
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= low && value <= high ? value : -1;
}

// "#rgb", "#rrggbb" or a colour name of letters alone, written back as "#rrggbb"; empty when
// the text is none of them.
QString colour(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 20)
        return {};
    if (text.front() == u'#') {
        if (text.size() != 4 && text.size() != 7)
            return {};
        for (QChar c : text.mid(1))
            if (!isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0))
                return {};
    } else {
        for (QChar c : text)
            if (!isAsciiLetter(c))
                return {};
        if (!QColor::isValidColorName(text))
            return {};
    }
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour.name(QColor::HexRgb) : QString();
}

// The colour of a style attribute ("color: red; font-size: 90px" gives "#ff0000"); any other
// property is dropped.
QString styleColour(QStringView style) {
    QString found;
    for (QStringView declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        if (asciiLower(declaration.left(colon).trimmed()) == u"color")
            found = colour(declaration.mid(colon + 1));
    }
    return found;
}

// An address with one of `schemes` (and a host, for http and https), without user or password,
// in its encoded form; empty otherwise.
QString address(QStringView text, std::initializer_list<QStringView> schemes) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > kMaxAddressLength)
        return {};
    QUrl url(text.toString());
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (std::find(schemes.begin(), schemes.end(), QStringView(scheme)) == schemes.end())
        return {};
    if ((scheme == u"http" || scheme == u"https") && url.host().isEmpty())
        return {};
    url.setUserInfo(QString());
    const QString encoded = url.toString(QUrl::FullyEncoded);
    return encoded.size() <= kMaxAddressLength ? encoded : QString();
}

QString alignment(QStringView text) {
    const QString value = asciiLower(text.trimmed());
    if (value == u"left" || value == u"right" || value == u"center" || value == u"justify")
        return value;
    return {};
}

void addAttribute(QString& markup, QStringView name, const QString& value) {
    if (value.isEmpty())
        return;
    markup += u' ';
    markup += name;
    markup += u"=\"";
    markup += escaped(value);
    markup += u'"';
}

void addNumber(QString& markup, QStringView name, int value) {
    if (value >= 0)
        addAttribute(markup, name, QString::number(value));
}

// ---------------------------------------------------------------------------------------------
// The rebuild

// The grid of one table, as Qt lays it out: its rows, as many columns as its widest row, and in
// each row a position per column, taken by a cell, covered by a cell spanning it, or left out
// (Qt fills it with an empty cell).
struct TableGrid {
    int rows = 0;
    int column = 0;
    int columns = 0;
    qint64 cells = 0;
    qint64 spanned = 0;
    std::vector<int> covered; // per column, the rows still covered by a cell above

    void beginRow() {
        ++rows;
        column = 0;
        spanned += std::count_if(covered.begin(), covered.end(), [](int left) { return left > 0; });
    }
    void addCell(int colspan, int rowspan) {
        while (column < int(covered.size()) && covered[column] > 0)
            ++column;
        if (int(covered.size()) < column + colspan)
            covered.resize(column + colspan, 0);
        for (int i = column; i < column + colspan; ++i)
            covered[i] = rowspan;
        ++cells;
        spanned += colspan - 1;
        column += colspan;
        columns = std::max(columns, column);
    }
    void endRow() {
        for (int& rowsLeft : covered)
            if (rowsLeft > 0)
                --rowsLeft;
    }
    // The weight of the positions that no cell of the markup takes (its cells count as
    // elements).
    qint64 weight() const {
        const qint64 leftOut = std::max<qint64>(0, qint64(rows) * columns - cells - spanned);
        return leftOut * kCellWeight + spanned * kSpanWeight;
    }
};

class Builder {
public:
    // Whether a start tag's attributes are worth reading.
    bool readsAttributes(Tag tag) const { return tag != Tag::None && !m_over; }
    void startTag(Tag tag, const Attributes& attributes);
    void endTag(Tag tag);
    void text(QStringView text);
    // Nothing more can change the result.
    bool finished() const { return m_over && m_plainFull; }
    Notice result();

private:
    Tag top() const { return m_stack.empty() ? Tag::None : m_stack.back(); }
    // The index of the innermost open `tag` above every open `stops`; -1 when there is none.
    int find(Tag tag, std::initializer_list<Tag> stops) const;
    void closeTo(int index);
    void push(Tag tag, const QString& attributes = {});
    void pop();
    void emitVoid(Tag tag, const QString& attributes);
    // Gives content a place: never directly in a table, a row or a list.
    void makeFlow();
    // What the content of the open tables weighs, each counted over for the tables around it.
    qint64 factor() const { return layoutFactor(int(m_tables.size())); }
    // A table's own parts (its block, rows, cells and grid) weigh twice over for each table
    // around it.
    qint64 partFactor() const {
        return m_tables.empty() ? 1 : qint64(1) << (int(m_tables.size()) - 1);
    }
    void addWeight(qint64 weight);
    void countElement(Tag tag);
    void blockEdge();

    QString cellAttributes(const Attributes& attributes, int& colspan, int& rowspan) const;
    QString pictureAttributes(const Attributes& attributes);

    void plainText(QStringView text);

    // The rebuilt markup.
    QString m_html;
    std::vector<Tag> m_stack;
    std::vector<TableGrid> m_tables;
    int m_elements = 0;
    qint64 m_weight = 0;
    bool m_over = false;
    int m_run = 0;        // characters since the last break opportunity
    bool m_space = false; // the last character written was a space
    QList<Picture> m_pictures;
    QHash<QString, qsizetype> m_pictureIndex;
    int m_pictureElements = 0;

    // The text content, for a notice past the budget.
    QString m_plain;
    qint64 m_plainWeight = 0;
    bool m_plainFull = false;
    bool m_plainSpace = false;
    bool m_plainBreak = false;
    int m_plainRun = 0;
};

int Builder::find(Tag tag, std::initializer_list<Tag> stops) const {
    for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
        if (m_stack[i] == tag)
            return i;
        if (std::find(stops.begin(), stops.end(), m_stack[i]) != stops.end())
            return -1;
    }
    return -1;
}

void Builder::closeTo(int index) {
    while (!m_over && int(m_stack.size()) > index)
        pop();
}

void Builder::addWeight(qint64 weight) {
    m_weight += weight;
    if (m_weight > kMaxLayoutWeight)
        m_over = true;
}

void Builder::countElement(Tag tag) {
    if (++m_elements > kMaxElements)
        m_over = true;
    const bool part = tag == Tag::Table || tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th;
    addWeight(weightOf(tag) * (part ? partFactor() : factor()));
}

void Builder::blockEdge() {
    m_run = 0;
    m_plainBreak = true;
}

void Builder::push(Tag tag, const QString& attributes) {
    if (m_over)
        return;
    if (isBlock(tag))
        blockEdge();
    m_stack.push_back(tag);
    if (int(m_stack.size()) > kMaxDepth)
        m_over = true;
    if (tag == Tag::Table) {
        m_tables.emplace_back();
        if (int(m_tables.size()) > kMaxTableNesting)
            m_over = true;
    } else if (tag == Tag::Tr && !m_tables.empty()) {
        m_tables.back().beginRow();
    }
    countElement(tag);
    m_html += u'<';
    m_html += nameOf(tag);
    m_html += attributes;
    m_html += u'>';
}

void Builder::pop() {
    const Tag tag = m_stack.back();
    m_html += u"</";
    m_html += nameOf(tag);
    m_html += u'>';
    if (isBlock(tag))
        blockEdge();
    if (tag == Tag::Tr && !m_tables.empty()) {
        TableGrid& grid = m_tables.back();
        grid.endRow();
        // A table too wide and too long stops here, before its grid is counted.
        if (grid.weight() * partFactor() + m_weight > kMaxLayoutWeight)
            m_over = true;
    } else if (tag == Tag::Table) {
        addWeight(m_tables.back().weight() * partFactor());
        m_tables.pop_back();
    }
    m_stack.pop_back();
}

void Builder::emitVoid(Tag tag, const QString& attributes) {
    if (m_over)
        return;
    countElement(tag);
    m_run = 0;
    m_space = false;
    m_html += u'<';
    m_html += nameOf(tag);
    m_html += attributes;
    m_html += u'>';
}

void Builder::makeFlow() {
    while (!m_over) {
        const Tag current = top();
        if (current == Tag::Table) {
            push(Tag::Tr);
        } else if (current == Tag::Tr) {
            push(Tag::Td);
            m_tables.back().addCell(1, 1);
        } else if (current == Tag::Ul || current == Tag::Ol) {
            push(Tag::Li);
        } else {
            return;
        }
    }
}

QString Builder::cellAttributes(const Attributes& attributes, int& colspan, int& rowspan) const {
    colspan = std::max(1, number(attribute(attributes, u"colspan"), 1, kMaxSpan));
    rowspan = std::max(1, number(attribute(attributes, u"rowspan"), 1, kMaxSpan));
    QString markup;
    if (colspan > 1)
        addNumber(markup, u"colspan", colspan);
    if (rowspan > 1)
        addNumber(markup, u"rowspan", rowspan);
    addAttribute(markup, u"align", alignment(attribute(attributes, u"align")));
    return markup;
}

// The picture's attributes, and the picture added to the list; empty when it is not shown.
QString Builder::pictureAttributes(const Attributes& attributes) {
    const QString source = address(attribute(attributes, u"src"), {u"http", u"https"});
    if (source.isEmpty() || m_pictureElements >= kMaxPictureElements)
        return {};
    const int width = number(attribute(attributes, u"width"), 1, kMaxPictureSide);
    const int height = number(attribute(attributes, u"height"), 1, kMaxPictureSide);
    const auto known = m_pictureIndex.constFind(source);
    if (known == m_pictureIndex.constEnd()) {
        if (m_pictures.size() >= kMaxPictures)
            return {};
        m_pictureIndex.insert(source, m_pictures.size());
        m_pictures.append({QUrl(source, QUrl::StrictMode), std::max(0, width)});
    } else {
        Picture& picture = m_pictures[*known];
        picture.width = picture.width == 0 || width <= 0 ? 0 : std::max(picture.width, width);
    }
    ++m_pictureElements;
    QString markup;
    addAttribute(markup, u"src", source);
    addNumber(markup, u"width", width);
    addNumber(markup, u"height", height);
    QString alt = sanitized(attribute(attributes, u"alt"));
    if (alt.size() > 200)
        alt.truncate(alt[199].isHighSurrogate() ? 199 : 200);
    addAttribute(markup, u"alt", alt);
    return markup;
}

void Builder::startTag(Tag tag, const Attributes& attributes) {
    if (tag == Tag::None)
        return;
    if (isBlock(tag) || tag == Tag::Br)
        m_plainBreak = true;
    if (m_over)
        return;
    static constexpr std::initializer_list<Tag> cell = {Tag::Table, Tag::Td, Tag::Th};
    switch (tag) {
    case Tag::Tr: {
        const int table = find(Tag::Table, {});
        if (table < 0)
            return;
        closeTo(table + 1);
        push(Tag::Tr);
        return;
    }
    case Tag::Td:
    case Tag::Th: {
        const int table = find(Tag::Table, {});
        if (table < 0)
            return;
        const int row = find(Tag::Tr, {Tag::Table});
        if (row > table) {
            closeTo(row + 1);
        } else {
            closeTo(table + 1);
            push(Tag::Tr);
        }
        int colspan = 1;
        int rowspan = 1;
        const QString markup = cellAttributes(attributes, colspan, rowspan);
        push(tag, markup);
        if (!m_over)
            m_tables.back().addCell(colspan, rowspan);
        return;
    }
    case Tag::Li: {
        if (const int p = find(Tag::P, cell); p >= 0)
            closeTo(p);
        if (const int item = find(Tag::Li, {Tag::Ul, Tag::Ol, Tag::Table, Tag::Td, Tag::Th});
            item >= 0)
            closeTo(item);
        if (top() == Tag::Table || top() == Tag::Tr)
            makeFlow();
        if (top() != Tag::Ul && top() != Tag::Ol)
            push(Tag::Ul);
        push(Tag::Li);
        return;
    }
    case Tag::P:
    case Tag::Div:
    case Tag::H1:
    case Tag::H2:
    case Tag::H3:
    case Tag::H4:
    case Tag::H5:
    case Tag::H6:
    case Tag::Ul:
    case Tag::Ol:
    case Tag::Table: {
        if (const int p = find(Tag::P, cell); p >= 0)
            closeTo(p);
        if (isHeading(tag) && isHeading(top()))
            pop();
        makeFlow();
        QString markup;
        if (tag == Tag::Table) {
            addNumber(markup, u"border", number(attribute(attributes, u"border"), 0, 8));
            addNumber(markup, u"cellpadding", number(attribute(attributes, u"cellpadding"), 0, 32));
            addNumber(markup, u"cellspacing", number(attribute(attributes, u"cellspacing"), 0, 32));
        } else if (tag != Tag::Ul && tag != Tag::Ol) {
            addAttribute(markup, u"align", alignment(attribute(attributes, u"align")));
        }
        push(tag, markup);
        return;
    }
    case Tag::Br:
        makeFlow();
        emitVoid(Tag::Br, {});
        m_plainBreak = true;
        return;
    case Tag::Img: {
        const QString markup = pictureAttributes(attributes);
        if (markup.isEmpty())
            return;
        makeFlow();
        emitVoid(Tag::Img, markup);
        return;
    }
    case Tag::A: {
        // A link never holds another.
        if (const int link = find(Tag::A, cell); link >= 0)
            closeTo(link);
        makeFlow();
        QString markup;
        addAttribute(markup, u"href",
                     address(attribute(attributes, u"href"), {u"http", u"https", u"mailto"}));
        push(Tag::A, markup);
        return;
    }
    case Tag::Font: {
        makeFlow();
        QString markup;
        addAttribute(markup, u"color", colour(attribute(attributes, u"color")));
        const QString size = attribute(attributes, u"size").trimmed();
        const bool signedSize = size.size() == 2 && (size[0] == u'+' || size[0] == u'-');
        if ((size.size() == 1 || signedSize) && size.back() >= u'1' && size.back() <= u'7')
            addAttribute(markup, u"size", size);
        push(Tag::Font, markup);
        return;
    }
    case Tag::Span: {
        makeFlow();
        QString markup;
        if (const QString c = styleColour(attribute(attributes, u"style")); !c.isEmpty())
            addAttribute(markup, u"style", QStringLiteral("color:") + c);
        push(Tag::Span, markup);
        return;
    }
    default:
        makeFlow();
        push(tag);
        return;
    }
}

void Builder::endTag(Tag tag) {
    if (tag == Tag::None || tag == Tag::Br || tag == Tag::Img)
        return;
    if (isBlock(tag))
        m_plainBreak = true;
    if (m_over)
        return;
    int at = -1;
    if (tag == Tag::Table)
        at = find(tag, {});
    else if (tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th)
        at = find(tag, {Tag::Table});
    else
        at = find(tag, {Tag::Table, Tag::Td, Tag::Th});
    if (at >= 0)
        closeTo(at);
}

void Builder::text(QStringView text) {
    plainText(text);
    if (m_over || text.isEmpty())
        return;
    const bool blank = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
    const Tag current = top();
    if (current == Tag::Table || current == Tag::Tr || current == Tag::Ul || current == Tag::Ol) {
        if (blank)
            return;
        makeFlow();
        if (m_over)
            return;
    }
    const qint64 each = factor();
    for (QChar c : text) {
        if (c == u' ') {
            if (!m_space)
                m_weight += each;
            m_space = true;
            m_run = 0;
            m_html += c;
            continue;
        }
        m_space = false;
        if (!c.isLowSurrogate()) {
            if (c == kBreakOpportunity) { // the service's own: a break, weighed as any character
                m_run = 0;
            } else {
                if (m_run == kMaxRun) {
                    m_html += kBreakOpportunity;
                    m_run = 0;
                }
                ++m_run;
            }
            m_weight += each * charWeight(c);
            if (m_weight > kMaxLayoutWeight) {
                m_over = true;
                return;
            }
        }
        appendEscaped(m_html, c);
    }
    if (m_weight > kMaxLayoutWeight)
        m_over = true;
}

void Builder::plainText(QStringView text) {
    for (qsizetype i = 0; i < text.size() && !m_plainFull; ++i) {
        const QChar c = text[i];
        if (c == u' ') {
            m_plainSpace = true;
            continue;
        }
        if (m_plainBreak || m_plainSpace) {
            if (!m_plain.isEmpty()) {
                m_plain += m_plainBreak ? u'\n' : u' ';
                m_plainWeight += m_plainBreak ? kBlockWeight : 1;
            }
            m_plainBreak = m_plainSpace = false;
            m_plainRun = 0;
        }
        if (!c.isLowSurrogate()) {
            if (c == kBreakOpportunity) {
                m_plainRun = 0;
            } else {
                if (m_plainRun == kMaxRun) {
                    m_plain += kBreakOpportunity;
                    m_plainRun = 0;
                }
                ++m_plainRun;
            }
            m_plainWeight += charWeight(c);
        }
        m_plain += c;
        if (m_plainWeight >= kMaxLayoutWeight && !c.isHighSurrogate()) {
            m_plain += u'…';
            m_plainFull = true;
        }
    }
}

Notice Builder::result() {
    closeTo(0);
    Notice notice;
    if (m_over) {
        notice.plain = true;
        notice.text = std::move(m_plain);
    } else {
        notice.html = std::move(m_html);
        notice.pictures = std::move(m_pictures);
    }
    return notice;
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
        const qsizetype keyFrom = i++;
        while (i < n && !isHtmlSpace(m_in[i].unicode()) && m_in[i] != u'/' && m_in[i] != u'>' &&
               m_in[i] != u'=')
            ++i;
        const QStringView key = m_in.mid(keyFrom, i - keyFrom);
        qsizetype j = i;
        while (j < n && isHtmlSpace(m_in[j].unicode()))
            ++j;
        QStringView value;
        if (at(j, u'=')) {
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
        }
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

Notice rebuild(QStringView markup) {
    Builder builder;
    Tokenizer(markup, builder).run();
    return builder.result();
}

} // namespace notice_markup
