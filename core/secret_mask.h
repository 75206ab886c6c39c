#pragma once

#include <QList>
#include <QString>

// Masks secrets in a line of text, whatever encoding an echo of them uses. The line is read
// as it stands and decoded, up to three times over, into canonical texts in which every
// character knows the span of the line it came from: percent escapes in either case (a byte
// that is no part of a UTF-8 sequence read as ISO-8859-1), JSON and console escapes (\uXXXX in
// either case, \/, \", \n, \xHH ...), HTML entities (named, decimal, hexadecimal, with or
// without the semicolon), "%uXXXX" escapes, tags, comments and processing instructions an editor
// put inside a word (dropped, when no longer than the mask's reach), and UTF-8 misread as
// ISO-8859-1 or Windows-1252. Each kind of escape is also read alone, and so are the console's own
// escapes (consoleText escapes, then masks). A secret is found in any of these texts even with line
// breaks, blanks, NULs or invisible characters put inside it, a "+" or a no-break space standing
// for a space, and in capitals as Unicode writes them ("STRASSE" for "straße", compared without
// case, the Turkish "İ" and "ı" as "i"); the span of the line it came from is masked. The forms it
// travels in (as the console writes it, percent- and form-encoded, JSON as encoders write it,
// HTML-escaped, numeric entities, misread, hexadecimal, alone or byte by byte with ":", "-", " " or
// "," between, and as "0x" bytes) are also looked for as they stand, whatever comes before them.
// The base64 of the secret, and of the forms that carry it (form-encoded, percent-encoded, JSON),
// is masked wherever it is found, at any of the three alignments inside longer data, in the
// standard and the URL alphabet. What an echo may have lost of the secret is looked for too
// (lossy_forms.h): its letters beyond ASCII as "?" or U+FFFD, its blanks removed, its letters
// without their marks, its UTF-8 read as Mac Roman or as code page 437.
//
// Every masked span becomes "•••" (spans that touch become one). A line without a secret comes
// back unchanged; a masked line is at most three times as long as the line. A secret made only
// of blanks or of the mask's dots is not masked; the base64 of a secret under four bytes and
// the hexadecimal of one under two are not looked for (they would mask ordinary words and
// numbers).
class SecretMask {
public:
    void add(const QString& secret);
    QString apply(const QString& text) const;
    // The masked form of the first `keep` characters of `text`: echoes are looked for in the
    // whole of it, so one that the cut splits is masked up to the cut.
    QString apply(const QString& text, qsizetype keep) const;
    // How many characters past a cut a text must reach for an echo that the cut splits to be
    // found whole: the longest a needle may run with fillers inside it, each of its units
    // escaped once more the longest way.
    qsizetype reach() const;
    bool isEmpty() const { return m_needles.isEmpty(); }

private:
    QList<QString> m_needles; // the texts looked for in every canonical text
};
