#pragma once

#include <QList>
#include <QString>

// The forms in which an echo may give a secret back with something lost: what a text passed
// through a narrower charset, a form that dropped blanks, a transliteration or a markup editor
// makes of it. Each is an allow-listed transformation of the whole secret, so a mask looks for
// a few more texts, not for patterns; the forms that keep fewer than kFewestKept of the
// secret's letters and digits are left out (they would mask ordinary words).
namespace lossy_forms {

inline constexpr int kFewestKept = 4;

// The secret with each character beyond ASCII as "?" or U+FFFD (a charset without it), and
// with each byte of its UTF-8 so (the bytes read as ASCII), each with its blanks and without
// them; with its blanks removed; as letters
// without their marks and ligatures spelt out ("ñ" as "n", "ß" as "ss", "æ" as "ae"), with and
// without its blanks; its UTF-8 read as Mac Roman and as the DOS code page 437.
QList<QString> of(const QString& secret);

} // namespace lossy_forms
