#include "console.h"

#include "core/wire_format.h"

#include <algorithm>

namespace {
const QString kMasked = QStringLiteral("•••");

void writeLine(std::FILE* out, const QString& text) {
    if (!out)
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

// The secret inside a JSON string as services write it: quotes, backslashes and slashes
// escaped, everything beyond ASCII as \uXXXX.
QString jsonEscaped(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            escaped += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}
} // namespace

void SecretMask::add(const QString& secret) {
    if (secret.isEmpty())
        return;
    const QString formEncoded =
        QString::fromLatin1(encodeForm({{QString(), secret}}).mid(1)); // after the "="
    const QString percentEncoded = QString::fromLatin1(secret.toUtf8().toPercentEncoding());
    const QString json = jsonEscaped(secret);
    const QString html = secret.toHtmlEscaped();
    for (const QString& form : {secret, formEncoded, percentEncoded, json, html}) {
        // An echo sent without its charset is read as ISO-8859-1: the UTF-8 bytes of the secret
        // then come back as other characters, which still spell it out.
        for (const QString& variant : {form, QString::fromLatin1(form.toUtf8())}) {
            if (!variant.isEmpty() && !m_forms.contains(variant))
                m_forms << variant;
        }
    }
    std::stable_sort(m_forms.begin(), m_forms.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString SecretMask::apply(QString text) const {
    for (const QString& form : m_forms)
        text.replace(form, kMasked);
    return text;
}

Console::Console(std::FILE* out, QObject* parent) : QObject(parent), m_out(out) {}

void Console::line(const QString& text) {
    const QString shown = m_mask.apply(text);
    writeLine(m_out, shown);
    emit lineWritten(shown);
}

ErrorLog::ErrorLog(std::FILE* out, QObject* parent) : QObject(parent), m_out(out) {}

void ErrorLog::unhandled(const QString& error) {
    // One line per error, even when the text itself spans lines.
    QString flat = m_mask.apply(error);
    const QString logged = flat;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeLine(m_out, QStringLiteral("Unhandled error: ") + flat);
    emit errorLogged(logged);
}
