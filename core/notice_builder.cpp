/*
 * Rebuilds a message's markup from start tags, end tags and text given one at a time, writing
 * listed tags with attributes it composes itself. A stack of open elements decides the nesting: a
 * start tag first closes or opens what it needs around it, an end tag closes back to its match.
 * Elements, characters and fonts add to one layout weight; at the limit m_over is set, the
 * formatted part ends and further text gathers as plain text with its own budget. The result
 * closes what is open, appends that text and moves the contents out, so it is taken once, last.
 */
#include "notice_builder.h"

#include "core/image_decoding.h"
#include "core/notice_text.h"

#include <algorithm>
#include <optional>

namespace notice_markup {

using notice_styles::Format;

namespace {

struct TagName {
    const char16_t* name;
    Tag tag;
};
// The first name of a tag is the one written, but for mark, center and caption (tagName()).
constexpr TagName kTags[] = {
    {u"b", Tag::B},
    {u"strong", Tag::Strong},
    {u"i", Tag::I},
    {u"em", Tag::Em},
    {u"u", Tag::U},
    {u"ins", Tag::U},
    {u"s", Tag::S},
    {u"strike", Tag::S},
    {u"del", Tag::S},
    {u"small", Tag::Small},
    {u"big", Tag::Big},
    {u"sub", Tag::Sub},
    {u"sup", Tag::Sup},
    {u"code", Tag::Code},
    {u"tt", Tag::Code},
    {u"kbd", Tag::Code},
    {u"font", Tag::Font},
    {u"span", Tag::Span},
    {u"mark", Tag::Mark},
    {u"a", Tag::A},
    {u"p", Tag::P},
    {u"div", Tag::Div},
    {u"center", Tag::Center},
    {u"h1", Tag::H1},
    {u"h2", Tag::H2},
    {u"h3", Tag::H3},
    {u"h4", Tag::H4},
    {u"h5", Tag::H5},
    {u"h6", Tag::H6},
    {u"blockquote", Tag::Blockquote},
    {u"pre", Tag::Pre},
    {u"dl", Tag::Dl},
    {u"dt", Tag::Dt},
    {u"dd", Tag::Dd},
    {u"ul", Tag::Ul},
    {u"ol", Tag::Ol},
    {u"li", Tag::Li},
    {u"table", Tag::Table},
    {u"caption", Tag::Caption},
    {u"thead", Tag::Section},
    {u"tbody", Tag::Section},
    {u"tfoot", Tag::Section},
    {u"colgroup", Tag::Colgroup},
    {u"col", Tag::Col},
    {u"tr", Tag::Tr},
    {u"td", Tag::Td},
    {u"th", Tag::Th},
    {u"br", Tag::Br},
    {u"hr", Tag::Hr},
    {u"img", Tag::Img},
};

// Stops for a search that must not leave the current table cell: a block inside a cell leaves
// alone a paragraph opened around the table.
constexpr std::initializer_list<Tag> kCell = {Tag::Table, Tag::Td, Tag::Th};
constexpr const char16_t* kMarkBackground = u"#ffff00";

QStringView tagName(Tag tag) {
    if (tag == Tag::Mark)
        return u"span";
    if (tag == Tag::Center || tag == Tag::Caption)
        return u"div";
    for (const TagName& entry : kTags)
        if (entry.tag == tag)
            return QStringView(entry.name);
    return {};
}

// Relies on H1 to H6 standing together, in order, in the Tag enumeration.
bool isHeading(Tag tag) {
    return tag >= Tag::H1 && tag <= Tag::H6;
}

// Elements that start and end a block: a paragraph open around them closes first, and a word
// does not run across their edges.
bool isBlock(Tag tag) {
    // The range follows the order of the Tag enumeration, so a tag declared between P and Li
    // becomes a block without being named here.
    return (tag >= Tag::P && tag <= Tag::Li) || tag == Tag::Table || tag == Tag::Caption ||
           tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th;
}

bool isGridPart(Tag tag) {
    return tag == Tag::Table || tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th;
}

// The parts of a table that end a caption written before it.
bool endsCaption(Tag tag) {
    return tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th || tag == Tag::Section ||
           tag == Tag::Colgroup || tag == Tag::Col;
}

int weightOf(Tag tag) {
    // Items and cells are blocks too, so their own weights must be chosen before the test for
    // blocks.
    if (tag == Tag::Li)
        return kItemWeight;
    if (tag == Tag::Td || tag == Tag::Th)
        return kCellWeight;
    if (isBlock(tag) || tag == Tag::Br || tag == Tag::Hr || tag == Tag::Img)
        return kBlockWeight;
    return kInlineWeight;
}

QString attribute(const Attributes& attributes, QStringView name) {
    // The first of two attributes with the same name wins. The comparison is exact, so keys are
    // expected in lower case, and an absent attribute reads the same as an empty one.
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return {};
}

// A whole number of at most six digits within [low, high]; -1 otherwise.
int number(QStringView text, int low, int high) {
    text = text.trimmed();
    // Six digits keep the value at 999999 or less, so the sum below cannot overflow an int. A sign
    // is not a digit: "+5" gives -1.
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
    // Encoding can lengthen an address, "ñ" becoming "%C3%B1", so the limit is checked again on
    // the encoded form.
    return encoded.size() <= kMaxAddressLength ? encoded : QString();
}

// The bytes of a data: address in base64 ("data:image/png;base64,iVBO..."); none when it is
// another kind of data: address, not base64 or too large.
std::optional<QByteArray> dataBytes(QStringView source) {
    const qsizetype comma = source.indexOf(u',');
    if (comma < 0 || !source.left(comma).endsWith(u";base64", Qt::CaseInsensitive))
        return {};
    const QStringView payload = source.mid(comma + 1);
    // A cheap bound before anything is copied: base64 takes 4 characters for 3 bytes, and the rest
    // leaves room for line breaks, one character in 64 and 1024 more. The exact size is checked
    // after decoding.
    if (payload.size() > service_image::kMaxBytes / 3 * 4 + 1024 + payload.size() / 64)
        return {};
    QByteArray base64;
    base64.reserve(payload.size());
    for (QChar c : payload) {
        // Blanks are taken out here because the decoder is told to abort on any character outside
        // the base64 alphabet.
        if (isHtmlSpace(c.unicode()))
            continue;
        // The cast to char below would cut such a character down to some other byte.
        if (c.unicode() > 127)
            return {};
        base64 += char(c.unicode());
    }
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > service_image::kMaxBytes)
        return {};
    return std::move(decoded.decoded);
}

// The properties that rebuilt attributes set: each declaration of the style, each width, height,
// colour and size.
int propertiesOf(const QString& attributes) {
    int count = 0;
    for (const char16_t* name : {u" width=\"", u" height=\"", u" color=\"", u" size=\""})
        count += int(attributes.count(QStringView(name)));
    // Counts the colons from the style to the end of the string, which holds because callers write
    // the style last. For width="50%" and a style of "color:#ff0000;font-size:12px" the count is 1
    // + 2 = 3.
    if (const qsizetype style = attributes.indexOf(u" style=\""); style >= 0)
        count += int(QStringView(attributes).mid(style).count(u':'));
    return count;
}

// Values come in unescaped and are escaped here once. An empty value writes no attribute, so
// callers can pass on whatever a failed parse gave.
void addAttribute(QString& markup, QStringView name, const QString& value) {
    if (value.isEmpty())
        return;
    markup += u' ';
    markup += name;
    markup += u"=\"";
    markup += escaped(value);
    markup += u'"';
}

// Takes the -1 of number() as "not given".
void addNumber(QString& markup, QStringView name, int value) {
    if (value >= 0)
        addAttribute(markup, name, QString::number(value));
}

// Elements that leave the font of their text as it is around them, unless their attributes set
// one.
bool keepsFont(Tag tag) {
    switch (tag) {
    case Tag::U:
    case Tag::S:
    case Tag::Span:
    case Tag::Mark:
    case Tag::A:
    case Tag::P:
    case Tag::Div:
    case Tag::Center:
    case Tag::Blockquote:
    case Tag::Dl:
    case Tag::Dd:
    case Tag::Ul:
    case Tag::Ol:
    case Tag::Li:
    case Tag::Table:
    case Tag::Caption:
    case Tag::Tr:
    case Tag::Td:
        return true;
    // A tag not listed, such as B, Th or H1, counts as a font of its own even when it has no
    // attributes.
    default:
        return false;
    }
}

// The script a character's font is made for; characters of every script (spaces, digits,
// punctuation, marks) are set in the font of the text around them, counted as Latin.
int scriptOf(char32_t c) {
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Common || script == QChar::Script_Inherited ||
                   script == QChar::Script_Unknown
               ? int(QChar::Script_Latin)
               : int(script);
}

// A font is counted once per script: the same style used for Latin and for Greek text makes two
// keys, each charged the first time it appears.
std::size_t fontKey(std::size_t font, int script) {
    return qHashMulti(0, font, script);
}

} // namespace

Tag tagOf(QStringView name) {
    // The longest name in the table, "blockquote", has 10 characters, so anything longer is
    // refused without a search.
    if (name.size() > 10)
        return Tag::None;
    for (const TagName& entry : kTags)
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.tag;
    return Tag::None;
}

// ---------------------------------------------------------------------------------------------
// Table grids

void TableGrid::beginRow() {
    ++rows;
    column = 0;
    groupFrom = -1;
    // A column still covered by a rowspan from a row above holds no new cell in this row, yet its
    // place is filled. Counting it as spanned keeps weight() from taking it for a left-out cell.
    spanned += std::count_if(covered.begin(), covered.end(), [](int left) { return left > 0; });
}

// Where the next cell would land, past the columns that cells from earlier rows still cover.
int TableGrid::nextColumn() const {
    int next = column;
    while (next < int(covered.size()) && covered[next] > 0)
        ++next;
    return next;
}

// The covered entries hold the rows a cell still takes, this one included. With rowspan 2 the
// entry is 2, endRow makes it 1, the next row skips that column, and its endRow makes it 0. A
// colspan of 3 in an empty table adds 1 to cells, 2 to spanned, and leaves column and columns at
// 3.
void TableGrid::addCell(int colspan, int rowspan) {
    column = nextColumn();
    if (int(covered.size()) < column + colspan)
        covered.resize(column + colspan, 0);
    for (int i = column; i < column + colspan; ++i)
        covered[i] = rowspan;
    ++cells;
    spanned += colspan - 1;
    column += colspan;
    columns = std::max(columns, column);
}

void TableGrid::endRow() {
    for (int& rowsLeft : covered)
        if (rowsLeft > 0)
            --rowsLeft;
}

qint64 TableGrid::weight() const {
    // The places of the grid that no cell fills, which one wide row multiplies by the number of
    // rows. With 3 rows, 4 columns, 5 cells and 2 spanned places, 12 - 5 - 2 = 5 are left out. The
    // product is taken in 64 bits, and a negative difference counts as none.
    const qint64 leftOut = std::max<qint64>(0, qint64(rows) * columns - cells - spanned);
    return leftOut * kCellWeight + spanned * kSpanWeight;
}

// ---------------------------------------------------------------------------------------------
// The open elements and the budget

int Builder::find(Tag tag, std::initializer_list<Tag> stops) const {
    // Goes from the innermost element outwards and tests the tag before the stops, so a tag that
    // is itself among the stops is still found.
    for (int i = int(m_stack.size()) - 1; i >= 0; --i) {
        if (m_stack[i] == tag)
            return i;
        if (std::find(stops.begin(), stops.end(), m_stack[i]) != stops.end())
            return -1;
    }
    return -1;
}

// Leaves `index` elements open: closeTo(i) closes element i as well, closeTo(i + 1) keeps it and
// closes what it holds. It gives up when a pop passes the limit, and closeAll then finishes the
// work.
void Builder::closeTo(int index) {
    while (!m_over && int(m_stack.size()) > index)
        pop();
}

// Unlike closeTo, goes on when m_over is set, since each start tag already written needs its end
// tag.
void Builder::closeAll() {
    while (!m_stack.empty())
        pop();
}

bool Builder::admit(Tag tag, const QString& attributes, qint64 extra) {
    // The factor multiplies the element and its properties but not `extra`, the one-time cost of
    // fonts and families. A refused element is not charged; it sets m_over, which ends the
    // formatted part.
    const qint64 weight = (weightOf(tag) + kPropertyWeight * propertiesOf(attributes)) *
                              (isGridPart(tag) ? partFactor() : factor()) +
                          extra;
    if (m_elements + 1 > kMaxElements || m_weight + weight > kMaxLayoutWeight) {
        m_over = true;
        return false;
    }
    ++m_elements;
    m_weight += weight;
    return true;
}

namespace {
// The family that rebuilt attributes name; empty when they name none.
QString familyIn(const QString& attributes) {
    constexpr QStringView name = u"font-family:";
    const qsizetype from = attributes.indexOf(name);
    if (from < 0)
        return {};
    qsizetype to = from + name.size();
    while (to < attributes.size() && attributes[to] != u';' && attributes[to] != u'"')
        ++to;
    return attributes.mid(from + name.size(), to - from - name.size());
}
} // namespace

// Asks without recording: push adds the family to m_familiesSeen after the element has been
// admitted.
qint64 Builder::familyCost(const QString& attributes) const {
    const QString family = familyIn(attributes);
    return family.isEmpty() || m_familiesSeen.contains(family) ? 0 : kFamilyWeight;
}

// Identifies a font by hashing the font around it, the tag and the declarations that affect fonts.
// A span that sets only a colour keeps the surrounding value, while one with a font-size gets a
// new one. Nesting order matters: i inside b differs from b inside i.
std::size_t Builder::fontOf(Tag tag, const QString& attributes) const {
    QString own;
    for (const char16_t* name :
         {u"font-family:", u"font-size:", u"font-weight:", u"font-style:", u" size=\""}) {
        const qsizetype from = attributes.indexOf(QStringView(name));
        if (from < 0)
            continue;
        qsizetype to = from + QStringView(name).size();
        while (to < attributes.size() && attributes[to] != u';' && attributes[to] != u'"')
            ++to;
        own += QStringView(attributes).mid(from, to - from);
    }
    if (own.isEmpty() && keepsFont(tag))
        return currentFont();
    return qHashMulti(0, currentFont(), int(tag), own);
}

qint64 Builder::fontCost(std::size_t font, int script) const {
    // Font 0 in Latin is free. Any other pair of font and script costs kFontWeight the first time,
    // plus kScriptWeight when the script is neither Latin nor seen before.
    if ((font == 0 && script == QChar::Script_Latin) || m_fontsSeen.contains(fontKey(font, script)))
        return 0;
    const bool knownScript = script == QChar::Script_Latin || m_scriptsSeen.contains(script);
    return kFontWeight + (knownScript ? 0 : kScriptWeight);
}

Builder::CharFont Builder::fontWeightOf(std::size_t font, QStringView text, qsizetype i,
                                        std::size_t last, int lastScript) const {
    // Works out what the character at `i` would cost without recording anything; remember() does
    // that, and flowText calls it after the character has fitted the budget. A high surrogate is
    // weighed together with the low one that follows it.
    const QChar c = text[i];
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
    CharFont out;
    out.script = scriptOf(code);
    // A digit or punctuation mark is set as Latin but has no script of its own, so ownScript stays
    // unset and no change is charged. Within "α1β" the script never changes; within "αaβ" it
    // changes twice.
    if (const QChar::Script own = QChar::script(code); int(own) == out.script)
        out.ownScript = out.script;
    if (out.ownScript >= 0 && lastScript >= 0 && out.ownScript != lastScript)
        out.weight += kScriptChangeWeight;
    out.key = fontKey(font, out.script);
    // A character in the same font and script as the one before needs no lookup, as that pair has
    // already been charged.
    if (out.key != last)
        out.weight += fontCost(font, out.script);
    out.glyph = qHashMulti(0, out.key, code);
    if (!m_glyphsSeen.contains(out.glyph))
        out.weight += kGlyphWeight;
    return out;
}

std::size_t Builder::remember(const CharFont& font) {
    m_fontsSeen.insert(font.key);
    m_scriptsSeen.insert(font.script);
    m_glyphsSeen.insert(font.glyph);
    return font.key;
}

// A word ends at the edge, so the count of unbroken characters restarts, and any plain text that
// follows begins on a new line.
void Builder::blockEdge() {
    m_run = 0;
    m_plainBreak = true;
}

// The attributes are written as they come, so they must already be rebuilt and escaped. A caller
// that goes on to use the new element has to check m_over or top() first, because a refused tag
// leaves the stack as it was.
void Builder::push(Tag tag, const QString& attributes) {
    if (m_over)
        return;
    const bool table = tag == Tag::Table;
    if (int(m_stack.size()) >= kMaxDepth || (table && int(m_tables.size()) >= kMaxTableNesting)) {
        m_over = true;
        return;
    }
    // The grid is added before the tag is weighed and removed again if the tag is refused, so
    // m_tables keeps one grid for each open table.
    if (table)
        m_tables.emplace_back();
    // A block is as tall as its font's line even with no text, so its font is made for it.
    const std::size_t font = fontOf(tag, attributes);
    const std::size_t latinFont = fontKey(font, QChar::Script_Latin);
    if (!admit(tag, attributes, fontCost(font, QChar::Script_Latin) + familyCost(attributes))) {
        if (table)
            m_tables.pop_back();
        return;
    }
    // Kept because startCaption needs the exact text of the start tag to take it back, and
    // endCaption to write it again.
    if (table)
        m_tables.back().attributes = attributes;
    else if (tag == Tag::Tr && !m_tables.empty())
        m_tables.back().beginRow();
    if (isBlock(tag))
        blockEdge();
    // Recorded after admission, so the next use of the same font or family costs nothing.
    m_fontsSeen.insert(latinFont);
    if (const QString family = familyIn(attributes); !family.isEmpty())
        m_familiesSeen.insert(family);
    // The two lists run in parallel: each open element has its font at the same index, and they
    // must grow and shrink together.
    m_stack.push_back(tag);
    m_fonts.push_back(font);
    m_html += u'<';
    m_html += tagName(tag);
    m_html += attributes;
    m_html += u'>';
}

// Needs an open element. The end tag is written whatever the budget says, which keeps the markup
// balanced.
void Builder::pop() {
    const Tag tag = m_stack.back();
    m_html += u"</";
    m_html += tagName(tag);
    m_html += u'>';
    if (isBlock(tag))
        blockEdge();
    if (tag == Tag::Pre)
        --m_pre;
    if (tag == Tag::Tr && !m_tables.empty()) {
        TableGrid& grid = m_tables.back();
        grid.endRow();
        // A table too wide and too long stops here, before its grid is counted.
        if (grid.weight() * partFactor() + m_weight > kMaxLayoutWeight)
            m_over = true;
    } else if (tag == Tag::Table) {
        // The places that cells leave out or span are known in full when the table ends, so their
        // weight is added here, while the grid still exists. This alone may pass the limit and set
        // m_over.
        m_weight += m_tables.back().weight() * partFactor();
        if (m_weight > kMaxLayoutWeight)
            m_over = true;
        m_tables.pop_back();
    }
    m_stack.pop_back();
    m_fonts.pop_back();
}

void Builder::emitVoid(Tag tag, const QString& attributes) {
    if (m_over || !admit(tag, attributes))
        return;
    // The element separates what stands around it: a blank after it is charged as a first blank,
    // and a line break after it in a pre is no longer the leading one.
    m_run = 0;
    m_space = false;
    m_preStart = false;
    m_html += u'<';
    m_html += tagName(tag);
    m_html += attributes;
    m_html += u'>';
}

// Opens the parts that text or a block needs around it. With a table on top, the loop adds a row,
// then a cell, and stops there; with a list on top it adds an item. A push that is refused sets
// m_over and ends the loop.
void Builder::makeFlow() {
    while (!m_over) {
        const Tag current = top();
        if (current == Tag::Table) {
            push(Tag::Tr);
        } else if (current == Tag::Tr) {
            // The implied cell enters the grid like a written one, or the columns of later cells
            // would be counted wrongly.
            push(Tag::Td);
            if (!m_over)
                m_tables.back().addCell(1, 1);
        } else if (current == Tag::Ul || current == Tag::Ol) {
            push(Tag::Li);
        } else {
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Attributes

Format Builder::formatOf(Tag tag, const Attributes& attributes) const {
    using namespace notice_styles;
    Format format;
    // The tag's default comes first so that what follows can replace it: a center with
    // align="left" ends up aligned left. The style is read last, into the same format.
    if (tag == Tag::Center || tag == Tag::Caption)
        format.align = QStringLiteral("center");
    if (tag == Tag::Mark)
        format.background = QString::fromUtf16(kMarkBackground);
    if (const QString align = alignment(attribute(attributes, u"align")); !align.isEmpty())
        format.align = align;
    if (tag == Tag::Font) {
        format.color = colour(attribute(attributes, u"color"));
        format.family = fontFamily(attribute(attributes, u"face"), m_installed);
    }
    if (isGridPart(tag))
        format.background = colour(attribute(attributes, u"bgcolor"));
    const bool sized = isGridPart(tag) || tag == Tag::Hr || tag == Tag::Img || tag == Tag::Col ||
                       tag == Tag::Colgroup;
    if (sized)
        format.width = length(attribute(attributes, u"width"), kMaxLengthPx, tag != Tag::Img);
    if (tag == Tag::Img)
        format.height = length(attribute(attributes, u"height"), kMaxPictureSide, false);
    readStyle(attribute(attributes, u"style"), m_installed, sized, format);
    // A style may still bring a percentage, which pictureAttributes could not read with toInt, so
    // the picture is treated as one without a width.
    if (tag == Tag::Img && format.width.endsWith(u'%'))
        format.width.clear();
    return format;
}

// Alignment as an attribute, the text properties and the background in a style.
QString Builder::blockAttributes(Tag tag, const Format& format) const {
    QString markup;
    if (tag == Tag::Table) {
        addAttribute(markup, u"width", format.width);
        addAttribute(markup, u"align", format.align);
    } else if (tag != Tag::Ul && tag != Tag::Ol && tag != Tag::Dl && tag != Tag::Tr) {
        addAttribute(markup, u"align", format.align);
    }
    // The style has to be the last attribute, because propertiesOf counts colons from it to the
    // end.
    addAttribute(markup, u"style", notice_styles::textStyle(format, true));
    return markup;
}

QString Builder::cellAttributes(const Attributes& attributes, int& colspan, int& rowspan) const {
    // A missing, malformed or out-of-range span comes back as -1 and is raised to 1, so
    // colspan="0" means one column.
    colspan = std::max(1, number(attribute(attributes, u"colspan"), 1, kMaxSpan));
    rowspan = std::max(1, number(attribute(attributes, u"rowspan"), 1, kMaxSpan));
    Format format = formatOf(Tag::Td, attributes);
    const TableGrid& grid = m_tables.back();
    // The column is asked for before addCell moves the grid on. With the widths "50%" and "20" set
    // by col tags, the second cell of a row takes "20" if it gives no width and spans one column.
    if (const int column = grid.nextColumn();
        format.width.isEmpty() && colspan == 1 && column < int(grid.widths.size()))
        format.width = grid.widths[column];
    QString markup;
    if (colspan > 1)
        addNumber(markup, u"colspan", colspan);
    if (rowspan > 1)
        addNumber(markup, u"rowspan", rowspan);
    addAttribute(markup, u"align", format.align);
    addAttribute(markup, u"width", format.width);
    addAttribute(markup, u"style", notice_styles::textStyle(format, true));
    return markup;
}

// An http(s) address, or a data: address rewritten from its bytes (the format they are in, the
// bytes in base64 again), with the bytes in `data`; empty when the picture is not shown.
QString Builder::pictureSource(QStringView source, QByteArray& data) const {
    source = source.trimmed();
    if (!source.startsWith(u"data:", Qt::CaseInsensitive))
        return address(source, {u"http", u"https"});
    std::optional<QByteArray> bytes = dataBytes(source);
    if (!bytes)
        return {};
    // The type named in the address is ignored: bytes announced as PNG that are in another
    // recognised format are written under the format found in them.
    const QByteArray format = service_image::formatOf(*bytes);
    if (format.isEmpty())
        return {};
    data = std::move(*bytes);
    return QStringLiteral("data:image/") + QString::fromLatin1(format) +
           QStringLiteral(";base64,") + QString::fromLatin1(data.toBase64());
}

// The picture's attributes, and the picture added to the list; empty when it is not shown.
QString Builder::pictureAttributes(const Attributes& attributes) {
    if (m_pictureElements >= kMaxPictureElements)
        return {};
    QByteArray data;
    const QString source = pictureSource(attribute(attributes, u"src"), data);
    if (source.isEmpty())
        return {};
    const Format format = formatOf(Tag::Img, attributes);
    const int width = format.width.isEmpty() ? -1 : format.width.toInt();
    // The rebuilt address is the key, so a picture used several times takes one place in the list,
    // though each use counts towards kMaxPictureElements.
    const auto known = m_pictureIndex.constFind(source);
    if (known == m_pictureIndex.constEnd()) {
        if (m_pictures.size() >= kMaxPictures)
            return {};
        // Taken before the append, the size is the index the new picture will have.
        m_pictureIndex.insert(source, m_pictures.size());
        m_pictures.append({QUrl(source, QUrl::StrictMode), data, std::max(0, width)});
    } else {
        Picture& picture = m_pictures[*known];
        // Keeps the widest use, with 0 for a picture used at least once without a width. Uses of
        // 100 and 300 give 300; one without a width then gives 0, and a later 200 leaves it at 0.
        picture.width = picture.width == 0 || width <= 0 ? 0 : std::max(picture.width, width);
    }
    ++m_pictureElements;
    QString markup;
    addAttribute(markup, u"src", source);
    addAttribute(markup, u"width", format.width);
    addAttribute(markup, u"height", format.height);
    QString alt = sanitized(attribute(attributes, u"alt")).replace(u'\n', u' ');
    // When the 200th unit is the first half of a surrogate pair the cut falls one earlier, so no
    // half character is left.
    if (alt.size() > 200)
        alt.truncate(alt[199].isHighSurrogate() ? 199 : 200);
    addAttribute(markup, u"alt", alt);
    return markup;
}

// ---------------------------------------------------------------------------------------------
// Start tags, by family

void Builder::startTag(Tag tag, const Attributes& attributes) {
    if (tag == Tag::None)
        return;
    // Done before the test of m_over, so blocks past the budget still separate the lines of the
    // plain text.
    if (isBlock(tag) || tag == Tag::Br || tag == Tag::Hr)
        m_plainBreak = true;
    if (m_over)
        return;
    // The table was taken back for the caption, so it must be open again before a row, cell or
    // column looks for it.
    if (m_captionAt >= 0 && endsCaption(tag))
        endCaption();
    switch (tag) {
    case Tag::Tr:
        return startRow(attributes);
    case Tag::Td:
    case Tag::Th:
        return startCell(tag, attributes);
    case Tag::Li:
        return startItem();
    case Tag::Caption:
        return startCaption(attributes);
    case Tag::Section:
        return startSection();
    case Tag::Col:
    case Tag::Colgroup:
        return startColumns(tag, attributes);
    case Tag::Br:
    case Tag::Hr:
    case Tag::Img:
        return startVoid(tag, attributes);
    case Tag::A:
        return startLink(attributes);
    default:
        if (isBlock(tag))
            startBlock(tag, attributes);
        else
            startInline(tag, attributes);
    }
}

void Builder::startRow(const Attributes& attributes) {
    const int table = find(Tag::Table, {});
    if (table < 0)
        return;
    // Closes an open row or cell of the innermost table, whose end tag may have been left out, and
    // whatever it holds. A row outside any table was dropped above.
    closeTo(table + 1);
    push(Tag::Tr, blockAttributes(Tag::Tr, formatOf(Tag::Tr, attributes)));
}

void Builder::startCell(Tag tag, const Attributes& attributes) {
    const int table = find(Tag::Table, {});
    if (table < 0)
        return;
    // The search stops at the innermost table, so a cell of a nested table never lands in a row of
    // the outer one; with no row of its own open, the table gets one.
    const int row = find(Tag::Tr, {Tag::Table});
    if (row > table) {
        closeTo(row + 1);
    } else {
        closeTo(table + 1);
        push(Tag::Tr);
    }
    if (m_over)
        return;
    int colspan = 1;
    int rowspan = 1;
    // Read once the row is open and the previous cell closed, because the default width depends on
    // the column the cell will take.
    const QString markup = cellAttributes(attributes, colspan, rowspan);
    push(tag, markup);
    if (!m_over)
        m_tables.back().addCell(colspan, rowspan);
}

void Builder::startItem() {
    if (const int p = find(Tag::P, kCell); p >= 0)
        closeTo(p);
    // Ends the previous item of the same list. The list itself is a stop, so the first item of a
    // nested list leaves the outer item open.
    if (const int item = find(Tag::Li, {Tag::Ul, Tag::Ol, Tag::Table, Tag::Td, Tag::Th}); item >= 0)
        closeTo(item);
    // Called for a table or row alone: with a list on top, makeFlow would open an item of its own
    // before the one pushed below.
    if (top() == Tag::Table || top() == Tag::Tr)
        makeFlow();
    if (top() != Tag::Ul && top() != Tag::Ol)
        push(Tag::Ul);
    push(Tag::Li);
}

void Builder::startBlock(Tag tag, const Attributes& attributes) {
    if (const int p = find(Tag::P, kCell); p >= 0)
        closeTo(p);
    // A heading directly inside another takes the unclosed one's place instead of nesting in it.
    if (isHeading(tag) && isHeading(top()))
        pop();
    makeFlow();
    if (m_over)
        return;
    QString markup;
    if (tag == Tag::Table) {
        addNumber(markup, u"border", number(attribute(attributes, u"border"), 0, 8));
        addNumber(markup, u"cellpadding", number(attribute(attributes, u"cellpadding"), 0, 32));
        addNumber(markup, u"cellspacing", number(attribute(attributes, u"cellspacing"), 0, 32));
    }
    markup += blockAttributes(tag, formatOf(tag, attributes));
    push(tag, markup);
    // Looked at after the push, which may have been refused. The flag makes flowText drop a line
    // break that comes right after the start tag, and pop takes the count down again.
    if (tag == Tag::Pre && top() == Tag::Pre) {
        ++m_pre;
        m_preStart = true;
    }
}

// A caption that comes first in its table is written before the table, as a centred block; the
// table starts again after it. Any other caption is dropped, its text kept.
void Builder::startCaption(const Attributes& attributes) {
    if (m_captionAt >= 0 || top() != Tag::Table || m_tables.back().rows > 0)
        return;
    // Nothing may have been written since the start tag of the table, or cutting it off below
    // would remove the wrong text.
    const QString table = QStringLiteral("<table") + m_tables.back().attributes + u'>';
    if (!m_html.endsWith(table))
        return;
    // Undoes the push of the table: its markup, grid, stack entry and font all go together. The
    // weight already charged for it stays.
    m_html.chop(table.size());
    m_captionTable = m_tables.back().attributes;
    m_tables.pop_back();
    m_stack.pop_back();
    m_fonts.pop_back();
    push(Tag::Caption, blockAttributes(Tag::Caption, formatOf(Tag::Caption, attributes)));
    if (top() == Tag::Caption)
        m_captionAt = int(m_stack.size()) - 1;
}

void Builder::endCaption() {
    // Cleared before closing, so the caption counts as ended even if the budget runs out on the
    // way.
    const int at = std::exchange(m_captionAt, -1);
    closeTo(at);
    push(Tag::Table, m_captionTable);
}

// The rows of thead, tbody and tfoot belong to the table, in their order.
void Builder::startSection() {
    if (const int table = find(Tag::Table, {}); table >= 0)
        closeTo(table + 1);
}

// The widths of a table's columns, for the cells that give none: a colgroup's stand for its
// columns until a col of its own comes.
void Builder::startColumns(Tag tag, const Attributes& attributes) {
    if (find(Tag::Table, {}) < 0)
        return;
    // groupFrom is where the widths of the last colgroup begin. With 2 widths present, a colgroup
    // of span 3 makes 5 and sets it to 2; the first col cuts the list back to 2 and adds its own,
    // and the next col just adds.
    TableGrid& grid = m_tables.back();
    const QString width = formatOf(tag, attributes).width;
    const int span = std::max(1, number(attribute(attributes, u"span"), 1, kMaxSpan));
    if (tag == Tag::Colgroup) {
        grid.groupFrom = int(grid.widths.size());
    } else if (grid.groupFrom >= 0) {
        grid.widths.resize(grid.groupFrom);
        grid.groupFrom = -1;
    }
    for (int i = 0; i < span && int(grid.widths.size()) < kMaxColumns; ++i)
        grid.widths.push_back(width);
}

void Builder::startInline(Tag tag, const Attributes& attributes) {
    makeFlow();
    Format format = formatOf(tag, attributes);
    QString markup;
    if (tag == Tag::Font) {
        // Moved out of the format, so the colour is written as an attribute and not a second time
        // in the style.
        addAttribute(markup, u"color", std::exchange(format.color, QString()));
        const QString size = attribute(attributes, u"size").trimmed();
        // Accepts one digit from 1 to 7, alone or after a sign, such as "3" or "+2". A value like
        // "10" has two characters and no sign, so it is left out.
        const bool signedSize = size.size() == 2 && (size[0] == u'+' || size[0] == u'-');
        // A size in pixels from the style is the one Qt would not take over the attribute.
        if (format.fontPx == 0 && (size.size() == 1 || signedSize) && size.back() >= u'1' &&
            size.back() <= u'7')
            addAttribute(markup, u"size", size);
    }
    addAttribute(markup, u"style", notice_styles::textStyle(format, true));
    push(tag, markup);
}

void Builder::startLink(const Attributes& attributes) {
    // A link never holds another.
    if (const int link = find(Tag::A, kCell); link >= 0)
        closeTo(link);
    makeFlow();
    QString markup;
    // When the address is refused no href is written, but the element stays and its text with it.
    addAttribute(markup, u"href",
                 address(attribute(attributes, u"href"), {u"http", u"https", u"mailto"}));
    addAttribute(markup, u"style", notice_styles::textStyle(formatOf(Tag::A, attributes), true));
    push(Tag::A, markup);
}

void Builder::startVoid(Tag tag, const Attributes& attributes) {
    QString markup;
    if (tag == Tag::Img) {
        markup = pictureAttributes(attributes);
        // Checked before makeFlow, so a picture that is not shown opens no row, cell or item.
        if (markup.isEmpty())
            return;
    } else if (tag == Tag::Hr) {
        if (const int p = find(Tag::P, kCell); p >= 0)
            closeTo(p);
        addAttribute(markup, u"width", formatOf(Tag::Hr, attributes).width);
    }
    makeFlow();
    emitVoid(tag, markup);
    if (tag != Tag::Img)
        m_plainBreak = true;
}

// ---------------------------------------------------------------------------------------------
// End tags and text

void Builder::endTag(Tag tag) {
    // These have nothing to close: the void ones never enter the stack, and a table section is not
    // written, so its last row stays open until a later tag ends it.
    if (tag == Tag::None || tag == Tag::Br || tag == Tag::Hr || tag == Tag::Img ||
        tag == Tag::Col || tag == Tag::Colgroup || tag == Tag::Section)
        return;
    if (isBlock(tag))
        m_plainBreak = true;
    if (m_over)
        return;
    // Reopens the table first, so that an end tag for the table finds it below and closes it, even
    // when it held nothing but a caption.
    if (m_captionAt >= 0 && (tag == Tag::Caption || tag == Tag::Table))
        endCaption();
    // How far an end tag may reach: a table's through everything open, a row's or cell's within
    // its own table, and others within their cell. An end tag for b in a cell thus leaves a b
    // around the table open. Elements inside the match close with it.
    int at = -1;
    if (tag == Tag::Table)
        at = find(tag, {});
    else if (tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th)
        at = find(tag, {Tag::Table});
    else if (tag != Tag::Caption)
        at = find(tag, {Tag::Table, Tag::Td, Tag::Th});
    if (at >= 0)
        closeTo(at);
}

void Builder::text(QStringView text) {
    if (m_over)
        return plainText(text);
    if (text.isEmpty())
        return;
    const Tag current = top();
    if (current == Tag::Table || current == Tag::Tr || current == Tag::Ul || current == Tag::Ol) {
        // Blanks between rows or items are only the layout of the source; letting them through
        // would open an empty cell or item.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\n'; }))
            return;
        makeFlow();
        if (m_over)
            return plainText(text);
    }
    flowText(text);
}

// Text where the markup may hold it, until the budget ends the formatted part.
void Builder::flowText(QStringView text) {
    const qint64 each = factor();
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\n' && inPre()) {
            // In a pre a line break becomes a br, except the one right after the start tag, which
            // is dropped.
            if (!std::exchange(m_preStart, false))
                emitVoid(Tag::Br, {});
            if (m_over)
                return plainText(text.mid(i));
            continue;
        }
        m_preStart = false;
        const bool space = c == u' ' || c == u'\n';
        // Outside a pre, a run of blanks is charged once, and a surrogate pair is charged at its
        // first half. For "a  b" the charges are for a, the first blank and b.
        const bool weighed = space ? !m_space || inPre() : !c.isLowSurrogate();
        qint64 weight = space ? each : each * charWeight(c);
        CharFont font;
        if (weighed && !space) {
            font = fontWeightOf(currentFont(), text, i, m_lastFont, m_lastScript);
            weight += font.weight;
        }
        // The character that does not fit goes on to the plain text with all that follows it. A
        // low surrogate is not weighed, so the split never falls inside a pair.
        if (weighed && m_weight + weight > kMaxLayoutWeight) {
            m_over = true;
            return plainText(text.mid(i));
        }
        if (weighed)
            m_weight += weight;
        if (font.key != 0)
            m_lastFont = remember(font);
        if (font.ownScript >= 0)
            m_lastScript = font.ownScript;
        m_space = space;
        if (space || c == kBreakOpportunity) { // the service's own: a break, weighed as any other
            m_run = 0;
            m_html += space ? QChar(u' ') : c;
            continue;
        }
        // Gives a long word a place to break after each kMaxRun characters. If that were 3,
        // "abcdefg" would be split as abc, def, g: at d the run restarts at 1, since d already
        // belongs to the new stretch.
        if (!c.isLowSurrogate() && m_run++ == kMaxRun) {
            m_html += kBreakOpportunity;
            m_run = 1;
        }
        appendEscaped(m_html, c);
    }
}

// The text past the budget: its words, a line break where a block ends, cut at the budget.
void Builder::plainText(QStringView text) {
    for (qsizetype i = 0; i < text.size() && !m_plainFull; ++i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\n') {
            // Only noted: the blank is written when another word follows, so runs shrink to one
            // and none is left at the end.
            m_plainSpace = true;
            continue;
        }
        if (m_plainBreak || m_plainSpace) {
            // Nothing separates the first word from an empty text. When both a break and a blank
            // are waiting, the break is written.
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
            // The plain part is weighed in font 0, whatever was open when the budget ran out, and
            // follows its own last font and script.
            const CharFont font = fontWeightOf(0, text, i, m_plainLastFont, m_plainLastScript);
            m_plainLastFont = remember(font);
            if (font.ownScript >= 0)
                m_plainLastScript = font.ownScript;
            m_plainWeight += charWeight(c) + font.weight;
        }
        m_plain += c;
        // The budget is what the formatted part left over, but at least kMinPlainWeight. The
        // character that reaches it is still written, and a high surrogate waits for its second
        // half before the ellipsis.
        if (m_plainWeight >= std::max(kMaxLayoutWeight - m_weight, kMinPlainWeight) &&
            !c.isHighSurrogate()) {
            m_plain += u'…';
            m_plainFull = true;
        }
    }
}

RebuiltMessage Builder::result() {
    const bool cut = m_over;
    closeAll();
    RebuiltMessage message;
    // Closing tables adds the weight of their grids, which can pass the limit by itself, so m_over
    // is looked at again.
    message.cut = cut || m_over;
    message.html = std::move(m_html);
    if (!m_plain.isEmpty()) {
        message.html += u"<p>";
        // m_plain holds unescaped text, so its characters are escaped here and its line breaks
        // become br tags.
        for (QChar c : std::as_const(m_plain)) {
            if (c == u'\n')
                message.html += u"<br>";
            else
                appendEscaped(message.html, c);
        }
        message.html += u"</p>";
    }
    message.pictures = std::move(m_pictures);
    return message;
}

} // namespace notice_markup
