#pragma once

#include "core/secret_mask.h"

#include <cstdio>
#include <QObject>
#include <QString>

// A text as the console and the error log show it: printable characters (letters, marks,
// digits, punctuation, symbols and spaces) pass; every other one is written as a visible
// escape: "\n", "\r" and "\t", "\xHH" for the other C0 controls, DEL and the C1 controls,
// "\uXXXX" (or "\UXXXXXXXX" beyond the BMP) for format characters (bidi overrides and
// isolates among them), line and paragraph separators, lone surrogates, private-use and
// unassigned code points. A service's text can thus neither start a line of its own, nor move
// the cursor, recolour or retitle a terminal, nor reorder what is shown.
QString escapedForConsole(const QString& text);

// What the console writes for `text`: escaped, then masked, so that an escape can never spell
// a secret out again. A text whose escaped form runs past kConsoleLimit characters (a service's
// answer of a megabyte) is cut there before it is masked, and ends with "…" and its length: only
// as much of it past the cut is escaped and searched as an echo of a secret that the cut splits
// may take (SecretMask::reach), so that such an echo is masked up to the cut.
inline constexpr qsizetype kConsoleLimit = 16384;
QString consoleText(const QString& text, const SecretMask& mask);

// Diagnostic lines, never shown to the user, to two sinks: the console's lines on standard
// output and the log of unhandled errors on standard error. Every line is flushed at once,
// escaped and masked as consoleText says: a secret made known to the console reaches neither
// sink. A null sink writes nothing; the signals still tell what would have been written.
class Console : public QObject {
    Q_OBJECT
public:
    explicit Console(std::FILE* out = stdout, std::FILE* errors = stderr,
                     QObject* parent = nullptr);
    // One line on standard output.
    void line(const QString& text);
    // One line per error on the error log, after "Unhandled error: ".
    void unhandled(const QString& error);
    // From now on every form of `secret` in a line of either sink is written as "•••".
    void addSecret(const QString& secret) { m_mask.add(secret); }

signals:
    void lineWritten(const QString& text);
    void errorLogged(const QString& error);

private:
    std::FILE* m_out;
    std::FILE* m_errors;
    SecretMask m_mask;
};
