#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// The characters of a notice's markup: white space, escaping, character references, and the
// text the document may take. Plain functions, used by the rebuild alone.
namespace notice_markup {

inline constexpr char16_t kBreakOpportunity = u'\u200b';
inline constexpr char16_t kReplacement = u'\ufffd';

bool isHtmlSpace(char16_t c);
bool isAsciiLetter(QChar c);
QString asciiLower(QStringView text);
// Text as the document may take it: HTML white space a space (line feeds stay, CR LF one line
// feed); control characters, separators and the document's own characters dropped or replaced.
QString sanitized(QStringView text);
// What a character weighs in the layout budget.
int charWeight(QChar c);
// Appends `c` as HTML writes it in text and in quoted attribute values.
void appendEscaped(QString& out, QChar c);
QString escaped(QStringView text);
// Replaces character references by their characters; one that is not known stays as written.
QString decodeReferences(QStringView text);

} // namespace notice_markup
