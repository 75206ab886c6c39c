#pragma once

#include "core/notice_styles.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// The notice's message is an HTML fragment written by the service, so it is never handed to Qt
// as it comes. Its document is rebuilt from an allow-list of elements and attributes, each value
// rewritten into a short canonical form (never copied through):
//
//   text formatting  b strong i em u small big sub sup, s (and strike, del), u (and ins), code
//                    (and tt, kbd), mark (a span on yellow), font (color, size 1 to 7 or ±1 to
//                    ±7, face), span
//   blocks           p div h1 to h6 blockquote pre (its white space kept, its lines as br),
//                    center (a centred div), dl dt dd, ul ol li, br, hr (width)
//   tables           table (border, cellpadding, cellspacing, width, align, bgcolor), caption
//                    (a centred div before the table, when it comes first), tr (bgcolor),
//                    td th (colspan and rowspan up to kMaxSpan, align, width, bgcolor); the rows
//                    of thead, tbody and tfoot in their order, and the widths of col and colgroup
//                    on the cells of their columns
//   links            a (href over http, https or mailto), drawn as links; the view gives them
//                    no action
//   pictures         img with an http(s) source or a data: source of base64 PNG, JPEG, GIF or
//                    WebP (chosen from the bytes), width and height up to kMaxPictureSide, alt;
//                    loaded and decoded by the app's image loader; any other source drops the
//                    picture, and so do pictures past kMaxPictures sources or
//                    kMaxPictureElements elements
//
// Formatting from presentational attributes (align, color, bgcolor, face, width, height) and
// from the style attribute (color, background-color, text-align, font-family, font-size,
// font-weight, font-style, text-decoration, width, height): colours in any CSS syntax written as
// #rrggbb or rgba(), font sizes in pixels within a range, families mapped to an installed or a
// generic one (notice_styles.h). Text properties are written in a style attribute, alignment,
// widths and the font's colour and size as attributes.
//
// Every other element is dropped and its text kept (script, style and the other elements whose
// content is not text are dropped whole); every other attribute and property is dropped (no
// title, so no tool tip, no class, no id, no url()). Numbers are written as digits, addresses in
// their encoded form, and all text escaped, so the markup that Qt reads is well formed whatever
// came in.
//
// A budget keeps the layout of any notice short: nesting depth, tables within tables, the
// number of elements, and a layout weight (text, elements, fonts and table grids, counted several
// times over inside tables, since Qt lays out a table's cells once to measure them and again to
// place them). The element or character that would pass any of them ends the formatted part: what
// is open is closed there, and the rest of the notice follows as plain text (its text content, line
// breaks where its blocks end), cut at the weight budget. Runs of more than kMaxRun characters
// without a break get an invisible break opportunity (U+200B), since Qt's line breaking takes
// time in the square of a word's length.
namespace notice_markup {

inline constexpr int kMaxDepth = 12;
inline constexpr int kMaxTableNesting = 3;
inline constexpr int kMaxElements = 4000;
// The layout weight, in units of one Latin character of text outside any table. What the rest
// adds is about what it costs Qt to lay it out, measured against that: a character from U+0300 on,
// an inline element (b, font, a ...), a block (p, div, a heading, a list, a table, a row, br,
// img), a list item, a table cell (and each position of a table's grid that no cell of the
// markup takes, which Qt fills with an empty one), a position covered by a spanning cell, and each
// property an element sets.
inline constexpr qint64 kMaxLayoutWeight = 136'000;
inline constexpr int kComplexCharWeight = 8;
inline constexpr int kInlineWeight = 16;
inline constexpr int kBlockWeight = 64;
inline constexpr int kItemWeight = 128;
inline constexpr int kCellWeight = 46;
inline constexpr int kSpanWeight = 64;
// Each property an element's markup sets (a style declaration, a width, a height, a font's colour
// or size; alignment costs nothing measurable): Qt resolves a format for it.
inline constexpr int kPropertyWeight = 12;
// Each font the text is set in, per script: Qt makes a font anew (its file found, its size set,
// its glyphs measured) for every family, size, weight and style, and for every script written in
// it, while the same font again costs nothing (measured: about 0.3 ms a font). A font is known by
// what the elements around the text say of it (an element that sets none keeps its parent's), so
// one font may be counted twice, never two as one.
inline constexpr int kFontWeight = 512;
// Each font family the first time, on top of its font: Qt finds its files and opens them
// (measured: about twice what another size of a family already open costs).
inline constexpr int kFamilyWeight = 512;
// Each script the first time (besides Latin, and characters common to all scripts): Qt looks for
// the fonts that have it, at every layout of the notice (measured: 3 to 6 ms a script where the
// system has few fonts; a notice of every script, about 170, held the interface thread half a
// second at the earlier weight of 3072).
inline constexpr int kScriptWeight = 12288;
// Each change of script between two characters of scripts of their own (characters common to all
// scripts take the script around them): Qt ends the run of text there and shapes each run on its
// own (measured: text alternating Latin and Arabic letters takes about 7 microseconds more a
// change than ideographs).
inline constexpr int kScriptChangeWeight = 24;
// Each character the first time in a font: Qt loads its glyph to measure it (measured: about
// 4 microseconds, several times what the same glyph costs again).
inline constexpr int kGlyphWeight = 8;
// Past the budget, the plain text that follows the formatted part weighs what the formatted part
// left of the budget, and at least this.
inline constexpr qint64 kMinPlainWeight = kMaxLayoutWeight / 8;
// What is inside `tables` tables weighs this many times over: Qt lays a table's cells out to
// measure them and again to place them, at every level (measured: text in one, two and three
// tables took 2, 3.7 and 7.5 times what it takes outside). (A table's own cells, rows and grid
// weigh twice over for each table around the table.)
constexpr qint64 layoutFactor(int tables) {
    return tables <= 0 ? 1 : qint64(2) << (tables - 1);
}
// Distinct picture addresses, and picture elements: Qt's layout of a paragraph takes time in
// the square of the pictures in it. Pictures past either are dropped.
inline constexpr int kMaxPictures = 16;
inline constexpr int kMaxPictureElements = 64;
inline constexpr int kMaxPictureSide = 4096;
inline constexpr int kMaxSpan = 16;
// The columns of a table whose widths col and colgroup may give.
inline constexpr int kMaxColumns = 64;
inline constexpr int kMaxRun = 32;
inline constexpr int kMaxAddressLength = 2048;

// A picture the rebuilt markup names, each once: an http(s) address, or a data: address with
// its bytes.
struct Picture {
    QUrl url;
    // The picture's bytes, for a data: address; empty for an http(s) one.
    QByteArray data;
    // The widest width the markup gives it, in pixels; 0 when one of its elements gives none.
    int width = 0;
};

// The notice's message as rebuilt from the allow-list.
struct RebuiltMessage {
    QString html;
    // Past the budget: `html` is the formatted part that fits, then the rest as plain text.
    bool cut = false;
    // The pictures `html` names, at most kMaxPictures, in order of first appearance.
    QList<Picture> pictures;
};

using Families = notice_styles::Families;

// Rebuilds the notice's message; `installed`, the font families a family may be mapped to besides
// the generic ones. A pure function of its arguments, linear in the markup's length.
RebuiltMessage rebuild(QStringView markup, const Families& installed = {});

} // namespace notice_markup
