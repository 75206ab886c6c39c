#pragma once

#include "core/secret_mask.h"

#include <cstdio>
#include <QObject>
#include <QString>

// Diagnostic lines on standard output, never shown to the user. Every line is flushed at once.
// A secret made known to the console never reaches it.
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

// The program's log of unhandled errors: one line per error with its text, on standard error.
// Secrets are masked as on the console.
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
