#pragma once

#include "core/notice_markup.h"
#include "core/notice_styles.h"

#include <initializer_list>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

// The rebuild of a notice's markup from the tags and text its tokenizer reads: the allow-list,
// the canonical form of what it keeps, and the budget (notice_markup.h says what each is).
namespace notice_markup {

enum class Tag {
    None,
    // Text formatting.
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
    Code,
    Font,
    Span,
    Mark,
    A,
    // Blocks.
    P,
    Div,
    Center,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    Blockquote,
    Pre,
    Dl,
    Dt,
    Dd,
    Ul,
    Ol,
    Li,
    // Tables.
    Table,
    Caption,
    Section, // thead, tbody, tfoot
    Colgroup,
    Col,
    Tr,
    Td,
    Th,
    // Void elements.
    Br,
    Hr,
    Img,
};

// The element a tag names, in any case of ASCII letters; None when it is not on the list.
Tag tagOf(QStringView name);

using Attributes = std::vector<std::pair<QString, QString>>;
inline constexpr std::size_t kKeptAttributes = 16;

// The grid of one table, as Qt lays it out: its rows, as many columns as its widest row, and in
// each row a position per column, taken by a cell, covered by a cell spanning it, or left out
// (Qt fills it with an empty cell). Also the widths its col and colgroup elements give.
struct TableGrid {
    int rows = 0;
    int column = 0;
    int columns = 0;
    qint64 cells = 0;
    qint64 spanned = 0;
    std::vector<int> covered;    // per column, the rows still covered by a cell above
    std::vector<QString> widths; // per column, from col and colgroup
    int groupFrom = -1;          // the first column of an open colgroup that has no col yet
    QString attributes;          // the table's, as written

    void beginRow();
    // The column the next cell takes.
    int nextColumn() const;
    void addCell(int colspan, int rowspan);
    void endRow();
    // The weight of the positions that no cell of the markup takes (its cells count as
    // elements).
    qint64 weight() const;
};

class Builder {
public:
    explicit Builder(const Families& installed) : m_installed(installed) {}
    // Whether a start tag's attributes are worth reading.
    bool readsAttributes(Tag tag) const { return tag != Tag::None && !m_over; }
    void startTag(Tag tag, const Attributes& attributes);
    void endTag(Tag tag);
    void text(QStringView text);
    // Nothing more can change the result.
    bool finished() const { return m_over && m_plainFull; }
    RebuiltMessage result();

private:
    Tag top() const { return m_stack.empty() ? Tag::None : m_stack.back(); }
    // The index of the innermost open `tag` above every open `stops`; -1 when there is none.
    int find(Tag tag, std::initializer_list<Tag> stops) const;
    void closeTo(int index);
    // Opens `tag`, or, past the budget, ends the formatted part instead.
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
    // Counts an element that is about to be written, with `extra` weight of its own; false, and
    // nothing counted, past the budget.
    bool admit(Tag tag, const QString& attributes, qint64 extra = 0);
    // The font of an element's text, as a key: its parent's, changed by what the element is (b,
    // h1, code ...) and by the font properties its rebuilt attributes set.
    std::size_t fontOf(Tag tag, const QString& attributes) const;
    std::size_t currentFont() const { return m_fonts.empty() ? 0 : m_fonts.back(); }
    // The weight of the family that rebuilt attributes name: kFamilyWeight the first time.
    qint64 familyCost(const QString& attributes) const;
    // The weight of `font` in `script`: kFontWeight the first time, and kScriptWeight too the
    // first time any font is in that script; nothing after.
    qint64 fontCost(std::size_t font, int script) const;
    // A character in a font: the font's key in the character's script, its glyph's key, and what
    // they weigh besides the character (nothing once both are known, or when `last`, the key of
    // the character before, is the font's and the glyph is known).
    // `lastScript` is the script of the last character of a script of its own (-1 before any): a
    // character of another script begins a new run, which weighs kScriptChangeWeight.
    struct CharFont {
        std::size_t key = 0;
        std::size_t glyph = 0;
        int script = 0;
        int ownScript = -1; // the character's script, or -1 for one common to all scripts
        qint64 weight = 0;
    };
    CharFont fontWeightOf(std::size_t font, QStringView text, qsizetype i, std::size_t last,
                          int lastScript) const;
    // Notes a character's font, script and glyph as known; the font's key.
    std::size_t remember(const CharFont& font);
    void blockEdge();
    bool inPre() const { return m_pre > 0; }

    // One function per family of elements.
    void startRow(const Attributes& attributes);
    void startCell(Tag tag, const Attributes& attributes);
    void startItem();
    void startBlock(Tag tag, const Attributes& attributes);
    void startCaption(const Attributes& attributes);
    void endCaption();
    void startSection();
    void startColumns(Tag tag, const Attributes& attributes);
    void startInline(Tag tag, const Attributes& attributes);
    void startLink(const Attributes& attributes);
    void startVoid(Tag tag, const Attributes& attributes);

    notice_styles::Format formatOf(Tag tag, const Attributes& attributes) const;
    QString blockAttributes(Tag tag, const notice_styles::Format& format) const;
    QString cellAttributes(const Attributes& attributes, int& colspan, int& rowspan) const;
    QString pictureAttributes(const Attributes& attributes);
    QString pictureSource(QStringView source, QByteArray& data) const;

    void flowText(QStringView text);
    void plainText(QStringView text);
    void closeAll();

    const Families& m_installed;
    // The rebuilt markup.
    QString m_html;
    std::vector<Tag> m_stack;
    std::vector<std::size_t> m_fonts; // the font of each open element, from fontOf()
    QSet<std::size_t> m_fontsSeen;    // each font and script text has been set in
    std::size_t m_lastFont = 0;       // the font and script of the last character weighed
    int m_lastScript = -1;            // the last script of its own a character was written in
    QSet<std::size_t> m_glyphsSeen;   // each character in each font and script
    QSet<int> m_scriptsSeen;          // each script text has been written in
    QSet<QString> m_familiesSeen;     // each family an element has named
    std::size_t m_plainLastFont = 0;  // as m_lastFont, in the plain text past the budget
    int m_plainLastScript = -1;       // as m_lastScript, in the plain text past the budget
    std::vector<TableGrid> m_tables;
    int m_elements = 0;
    qint64 m_weight = 0;
    bool m_over = false;
    int m_run = 0;        // characters since the last break opportunity
    bool m_space = false; // the last character written was a space
    int m_pre = 0;        // open pre elements
    bool m_preStart = false;
    QList<Picture> m_pictures;
    QHash<QString, qsizetype> m_pictureIndex;
    int m_pictureElements = 0;
    // A caption that came first in its table: the table's start tag, written again after it.
    int m_captionAt = -1;
    QString m_captionTable;

    // The text content past the budget.
    QString m_plain;
    qint64 m_plainWeight = 0;
    bool m_plainFull = false;
    bool m_plainSpace = false;
    bool m_plainBreak = false;
    int m_plainRun = 0;
};

} // namespace notice_markup
