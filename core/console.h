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
// a secret out again.
QString consoleText(const QString& text, const SecretMask& mask);

// Diagnostic lines on standard output, never shown to the user. Every line is flushed at once,
// escaped and masked as consoleText says: a secret made known to the console never reaches it.
class Console : public QObject {
    Q_OBJECT
public:
    explicit Console(std::FILE* out = stdout, QObject* parent = nullptr);
    void line(const QString& text);
    // From now on every form of `secret` in a line is written as "•••".
    void addSecret(const QString& secret) { m_mask.add(secret); }

signals:
    void lineWritten(const QString& text);

private:
    std::FILE* m_out;
    SecretMask m_mask;
};

// The program's log of unhandled errors: one line per error with its text, on standard error,
// escaped and masked as on the console.
class ErrorLog : public QObject {
    Q_OBJECT
public:
    explicit ErrorLog(std::FILE* out = stderr, QObject* parent = nullptr);
    void unhandled(const QString& error);
    void addSecret(const QString& secret) { m_mask.add(secret); }

signals:
    void errorLogged(const QString& error);

private:
    std::FILE* m_out;
    SecretMask m_mask;
};
