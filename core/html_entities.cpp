/*
 * Looks up the character that an HTML entity name stands for. The names live in several small
 * tables, some giving a code with each name and some deriving it from the name's position in a run
 * of consecutive code points. At compile time these are merged into one array sorted by name,
 * which the lookup then searches by halves. Nothing is built or changed at run time, so lookups
 * share only constant data. The search depends on the array being completely filled and sorted by
 * the same comparison that it uses itself.
 */
#include "html_entities.h"

#include <algorithm>
#include <array>

namespace html_entities {
namespace {

// The HTML 4 entities, the ones that PHP's htmlentities and the browsers' legacy parsing know,
// and the newer names of ASCII punctuation and of the invisible characters.
struct Entity {
    // Written without "&" and ";", and case counts: "dagger" and "Dagger" are different entities.
    // The view points into a string literal, so it stays valid for the whole run.
    std::string_view name;
    char32_t code;
};

// U+00A0 to U+00FF in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Greek capitals U+0391 to U+03A9 (U+03A2 has no letter) and small letters U+03B1 to U+03C9.
constexpr std::array<std::string_view, 25> kGreekCapitals = {
    "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",   "Theta", "Iota",
    "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",    "Rho",   "",
    "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega",
};
// Position gives the code, so an entry may not be moved, dropped or inserted. "sigmaf" at index 17
// is 0x3b1 + 17 = U+03C2, the slot that is empty among the capitals.
constexpr std::array<std::string_view, 25> kGreekSmall = {
    "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta",    "eta",   "theta", "iota",
    "kappa", "lambda", "mu",      "nu",    "xi",      "omicron", "pi",    "rho",   "sigmaf",
    "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega",
};

// These codes are scattered, so each is written beside its name. The order here is free, since the
// merged table is sorted afterwards.
constexpr Entity kOtherEntities[] = {
    {"quot", 0x22},     {"amp", 0x26},       {"apos", 0x27},     {"lt", 0x3c},
    {"gt", 0x3e},       {"OElig", 0x152},    {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},     {"fnof", 0x192},    {"circ", 0x2c6},
    {"tilde", 0x2dc},   {"thetasym", 0x3d1}, {"upsih", 0x3d2},   {"piv", 0x3d6},
    {"ensp", 0x2002},   {"emsp", 0x2003},    {"thinsp", 0x2009}, {"zwnj", 0x200c},
    {"zwj", 0x200d},    {"lrm", 0x200e},     {"rlm", 0x200f},    {"ndash", 0x2013},
    {"mdash", 0x2014},  {"lsquo", 0x2018},   {"rsquo", 0x2019},  {"sbquo", 0x201a},
    {"ldquo", 0x201c},  {"rdquo", 0x201d},   {"bdquo", 0x201e},  {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022},    {"hellip", 0x2026}, {"permil", 0x2030},
    {"prime", 0x2032},  {"Prime", 0x2033},   {"lsaquo", 0x2039}, {"rsaquo", 0x203a},
    {"oline", 0x203e},  {"frasl", 0x2044},   {"euro", 0x20ac},   {"image", 0x2111},
    {"weierp", 0x2118}, {"real", 0x211c},    {"trade", 0x2122},  {"alefsym", 0x2135},
    {"larr", 0x2190},   {"uarr", 0x2191},    {"rarr", 0x2192},   {"darr", 0x2193},
    {"harr", 0x2194},   {"crarr", 0x21b5},   {"lArr", 0x21d0},   {"uArr", 0x21d1},
    {"rArr", 0x21d2},   {"dArr", 0x21d3},    {"hArr", 0x21d4},   {"forall", 0x2200},
    {"part", 0x2202},   {"exist", 0x2203},   {"empty", 0x2205},  {"nabla", 0x2207},
    {"isin", 0x2208},   {"notin", 0x2209},   {"ni", 0x220b},     {"prod", 0x220f},
    {"sum", 0x2211},    {"minus", 0x2212},   {"lowast", 0x2217}, {"radic", 0x221a},
    {"prop", 0x221d},   {"infin", 0x221e},   {"ang", 0x2220},    {"and", 0x2227},
    {"or", 0x2228},     {"cap", 0x2229},     {"cup", 0x222a},    {"int", 0x222b},
    {"there4", 0x2234}, {"sim", 0x223c},     {"cong", 0x2245},   {"asymp", 0x2248},
    {"ne", 0x2260},     {"equiv", 0x2261},   {"le", 0x2264},     {"ge", 0x2265},
    {"sub", 0x2282},    {"sup", 0x2283},     {"nsub", 0x2284},   {"sube", 0x2286},
    {"supe", 0x2287},   {"oplus", 0x2295},   {"otimes", 0x2297}, {"perp", 0x22a5},
    {"sdot", 0x22c5},   {"lceil", 0x2308},   {"rceil", 0x2309},  {"lfloor", 0x230a},
    {"rfloor", 0x230b}, {"lang", 0x2329},    {"rang", 0x232a},   {"loz", 0x25ca},
    {"spades", 0x2660}, {"clubs", 0x2663},   {"hearts", 0x2665}, {"diams", 0x2666},
};

// The newer names of ASCII punctuation, which an encoder of the newer standard writes.
constexpr Entity kNewerEntities[] = {
    {"Tab", 0x09},    {"NewLine", 0x0a}, {"excl", 0x21},   {"num", 0x23},   {"dollar", 0x24},
    {"percnt", 0x25}, {"lpar", 0x28},    {"rpar", 0x29},   {"ast", 0x2a},   {"plus", 0x2b},
    {"comma", 0x2c},  {"period", 0x2e},  {"sol", 0x2f},    {"colon", 0x3a}, {"semi", 0x3b},
    {"equals", 0x3d}, {"quest", 0x3f},   {"commat", 0x40}, {"lsqb", 0x5b},  {"bsol", 0x5c},
    {"rsqb", 0x5d},   {"Hat", 0x5e},     {"lowbar", 0x5f}, {"grave", 0x60}, {"lcub", 0x7b},
    {"verbar", 0x7c}, {"rcub", 0x7d},
};

// The newer names of the characters that show nothing, which an editor may put inside a word.
constexpr Entity kInvisibleEntities[] = {
    {"ZeroWidthSpace", 0x200b}, {"NoBreak", 0x2060},        {"ApplyFunction", 0x2061},
    {"InvisibleTimes", 0x2062}, {"InvisibleComma", 0x2063},
};

// The 1 taken off is the empty slot among the Greek capitals, which the merge skips. The sum must
// equal the number of entries copied. Were it too large, unfilled entries with an empty name and
// code 0 would sort to the front and answer a lookup of the empty name; were it too small, the
// copying would run past the array and the constant would not compile.
constexpr std::size_t kEntityCount = kLatin1Names.size() + kGreekCapitals.size() - 1 +
                                     kGreekSmall.size() + std::size(kOtherEntities) +
                                     std::size(kNewerEntities) + std::size(kInvisibleEntities);

// Every entity, sorted by name for a binary search.
constexpr auto kEntities = [] {
    std::array<Entity, kEntityCount> all{};
    // The next free place, carried on through the loops below, so each table is appended after the
    // one before.
    std::size_t n = 0;
    // The index is the distance from U+00A0: "eacute" at index 73 gives 0xa0 + 73 = 0xe9.
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i)
        all[n++] = {kLatin1Names[i], char32_t(0xa0 + i)};
    for (std::size_t i = 0; i < kGreekCapitals.size(); ++i) {
        // Skipping the gap moves only `n`, not the code: "Sigma" at index 18 still gets 0x391 + 18
        // = U+03A3.
        if (!kGreekCapitals[i].empty())
            all[n++] = {kGreekCapitals[i], char32_t(0x391 + i)};
    }
    for (std::size_t i = 0; i < kGreekSmall.size(); ++i)
        all[n++] = {kGreekSmall[i], char32_t(0x3b1 + i)};
    for (const Entity& entity : kOtherEntities)
        all[n++] = entity;
    for (const Entity& entity : kNewerEntities)
        all[n++] = entity;
    for (const Entity& entity : kInvisibleEntities)
        all[n++] = entity;
    // Names compare by character code, so capitals come before small letters: "Zeta" precedes
    // "alpha". A name must occur only once across the tables, because the sort does not fix the
    // order of equal names and the lookup takes the first.
    std::sort(all.begin(), all.end(),
              [](const Entity& a, const Entity& b) { return a.name < b.name; });
    return all;
}();

// Ties the header's constant to the table, so that a longer name added later stops the build until
// kLongestName is raised with it. The longest names now, "ZeroWidthSpace" among them, have 14
// characters.
static_assert(
    std::max_element(kEntities.begin(), kEntities.end(), [](const Entity& a, const Entity& b) {
        return a.name.size() < b.name.size();
    })->name.size() == kLongestName);

} // namespace

// Expects the bare name; "amp;" finds nothing. The search stops at the first entry not less than
// `name`, which need not be equal: "am" lands on "amp", and a name after the last entry lands on
// the end. Hence both checks before the code is returned.
std::optional<char32_t> named(std::string_view name) {
    const auto* found = std::lower_bound(
        kEntities.begin(), kEntities.end(), name,
        [](const Entity& entity, std::string_view key) { return entity.name < key; });
    if (found != kEntities.end() && found->name == name)
        return found->code;
    return std::nullopt;
}

} // namespace html_entities
