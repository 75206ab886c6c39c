#pragma once

#include <cstdio>
#include <QObject>
#include <QString>
#include <QStringList>

// The texts that stand for a secret wherever a line could carry it: the secret as typed, and
// as it travels or comes back (form-encoded, percent-encoded, JSON-escaped, HTML-escaped, and
// each of those misread from UTF-8 as ISO-8859-1).
// Every one of them is shown as "•••".
class SecretMask {
public:
    void add(const QString& secret);
    QString apply(QString text) const;
    bool isEmpty() const { return m_forms.isEmpty(); }

private:
    QStringList m_forms; // longest first, so that no shorter form cuts a longer one apart
};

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
