#pragma once

#include <cstdio>
#include <QObject>
#include <QString>

// Diagnostic lines on standard output, never shown to the user. Every line is flushed at once.
class Console : public QObject {
    Q_OBJECT
public:
    explicit Console(std::FILE* out = stdout, QObject* parent = nullptr);
    void line(const QString& text);

signals:
    void lineWritten(const QString& text);

private:
    std::FILE* m_out;
};

// The program's log of unhandled errors: one line per error with its text, on standard error.
class ErrorLog : public QObject {
    Q_OBJECT
public:
    explicit ErrorLog(std::FILE* out = stderr, QObject* parent = nullptr);
    void unhandled(const QString& error);

signals:
    void errorLogged(const QString& error);

private:
    std::FILE* m_out;
};
