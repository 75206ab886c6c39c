#include "console.h"

namespace {
void writeLine(std::FILE* out, const QString& text) {
    if (!out)
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}
} // namespace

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
