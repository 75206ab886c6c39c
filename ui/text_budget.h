#pragma once

#include <QString>
#include <QStringView>

// The service's plain texts (a dialog's message, the notice's title, the profile's fields, the
// branches' names, the history's records) are shown in word-wrapped labels, which Qt lays out
// again at every size it is asked for: a text of a megabyte would hold the interface thread for
// a minute, and a long one pushes the page's buttons out of the window. Each is shown within a
// budget: at most a layout weight and a number of lines, cut there with "…".
//
// The weight counts what Qt takes to lay the text out, in units of one Latin letter: a letter
// past U+02FF (shaped by HarfBuzz, often through a fallback font) weighs more; a change of
// script within the text weighs more (Qt splits the line there and shapes each run on its own),
// and a script the text has not used before more again (Qt looks up the fonts that have it); a
// text may use only a few scripts (real texts use one or two). Line breaks count as lines.
//
// The figures come from bench/bench_texts, which times a label of each kind of text at a series
// of lengths in the app's window (laid out and painted, processor time of the interface thread)
// and, in a process of its own, a text of every script the first time. Each limit keeps its
// place's text within a few milliseconds on the slowest kind, so that a page of many texts stays
// under 100 ms; the lines keep the page's controls in the window.
namespace text_budget {

struct Limits {
    int weight; // in Latin letters
    int lines;
    // A label wraps its text between words only: a longer run of characters without a space
    // gets an invisible break opportunity (U+200B) after this many, so that one long word never
    // makes the page wider than the window. As many of the widest letter as the place's
    // narrowest line holds.
    int run = 24;
};

// A dialog's message: the message dialog scrolls it, within its bounded height.
inline constexpr Limits kDialog{2000, 40};
// The notice's title, above the message and the "Cerrar" button: four lines at most.
inline constexpr Limits kTitle{240, 4};
// One field of the profile.
inline constexpr Limits kField{400, 4};
// A branch's name on its card, one row.
inline constexpr Limits kName{120, 1};
// One text of a history record's card, in a quarter of the card's width.
inline constexpr Limits kRecord{200, 3, 12};

inline constexpr char16_t kBreakOpportunity = 0x200B;

inline constexpr int kComplexWeight = 2;
inline constexpr int kScriptChangeWeight = 8;
inline constexpr int kNewScriptWeight = 40;
inline constexpr int kMaxScripts = 4;

// `text` as shown within `limits`: whole when it fits, else cut at the last character that fits
// (never within a surrogate pair) and ended with "…"; either way with a break opportunity in
// every run longer than the limits' run.
QString fit(QStringView text, Limits limits);

} // namespace text_budget
