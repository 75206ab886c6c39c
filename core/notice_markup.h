#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// The notice's message is an HTML fragment written by the service, so it is never handed to Qt
// as it comes. Its document is rebuilt from a small allow-list of elements and attributes:
//
//   text formatting  b strong i em u s small big sub sup, font (color, size 1 to 7 or ±1 to ±7),
//                    span (style, of which only a colour is kept)
//   blocks           p div h1 to h6 (align), br, ul ol li
//   simple tables    table (border, cellpadding, cellspacing), tr, td th (colspan and rowspan
//                    up to kMaxSpan, align)
//   links            a (href over http, https or mailto), drawn as links; the view gives them
//                    no action
//   pictures         img with an http(s) src (width and height up to kMaxPictureSide, alt),
//                    loaded by the app's image loader; any other source drops the picture, and
//                    so do pictures past kMaxPictures addresses or kMaxPictureElements elements
//
// Every other element is dropped and its text kept (script, style and the other elements whose
// content is not text are dropped whole); every other attribute is dropped (no title, so no
// tool tip, no class, no id, no style beyond a span's colour). Colours are rewritten as
// #rrggbb, numbers as digits, addresses in their encoded form, and all text escaped, so the
// markup that Qt reads is well formed whatever came in.
//
// A budget keeps the layout of any notice short: nesting depth, tables within tables, the
// number of elements, and a layout weight (text, elements and table grids, counted several times
// over inside tables, since Qt lays out a table's cells once to measure them and again to place
// them).
// Past any of them the notice is shown as plain text: its text content, line breaks where its
// blocks end, cut at the weight budget. Runs of more than kMaxRun characters without a break get
// an invisible break opportunity (U+200B), since Qt's line breaking takes time in the square of
// a word's length.
namespace notice_markup {

inline constexpr int kMaxDepth = 12;
inline constexpr int kMaxTableNesting = 3;
inline constexpr int kMaxElements = 2000;
// The layout weight, in units of one Latin character of text outside any table. What the rest
// adds is about what it costs Qt to lay it out, measured against that: a character from U+0300 on,
// an inline element (b, font, a ...), a block (p, div, a heading, a list, a table, a row, br,
// img), a list item, a table cell (and each position of a table's grid that no cell of the
// markup takes, which Qt fills with an empty one), and a position covered by a spanning cell.
inline constexpr qint64 kMaxLayoutWeight = 60'000;
inline constexpr int kComplexCharWeight = 8;
inline constexpr int kInlineWeight = 16;
inline constexpr int kBlockWeight = 64;
inline constexpr int kItemWeight = 128;
inline constexpr int kCellWeight = 256;
inline constexpr int kSpanWeight = 64;
// What is inside `tables` tables weighs this many times over: Qt lays a table's cells out to
// measure them and again to place them, at every level. (A table's own cells, rows and grid weigh
// twice over for each table around the table.)
constexpr qint64 layoutFactor(int tables) {
    return tables <= 0 ? 1 : qint64(3) << (tables - 1);
}
// Distinct picture addresses, and picture elements: Qt's layout of a paragraph takes time in
// the square of the pictures in it. Pictures past either are dropped.
inline constexpr int kMaxPictures = 16;
inline constexpr int kMaxPictureElements = 64;
inline constexpr int kMaxPictureSide = 4096;
inline constexpr int kMaxSpan = 16;
inline constexpr int kMaxRun = 32;
inline constexpr int kMaxAddressLength = 2048;

// A picture the rebuilt markup names: an http(s) address, each once.
struct Picture {
    QUrl url;
    // The widest width the markup gives it, in pixels; 0 when one of its elements gives none.
    int width = 0;
};

struct Notice {
    // Past the budget: show `text` as plain text; otherwise `html` as HTML.
    bool plain = false;
    QString html;
    QString text;
    // The pictures `html` names, at most kMaxPictures, in order of first appearance.
    QList<Picture> pictures;
};

// Rebuilds the notice's message. A pure function of its argument, linear in its length.
Notice rebuild(QStringView markup);

} // namespace notice_markup
