#include "console.h"

namespace {
void writeLine(std::FILE* out, const QString& text) {
    if (!out)
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

// What passes as it is: what a terminal draws as a glyph or a space and nothing else.
bool passes(char32_t code) {
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Separator_Space:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

void appendEscape(QString& out, char32_t code) {
    switch (code) {
    case U'\n':
        out += QLatin1String("\\n");
        return;
    case U'\r':
        out += QLatin1String("\\r");
        return;
    case U'\t':
        out += QLatin1String("\\t");
        return;
    default:
        break;
    }
    if (code < 0x100)
        out += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
    else if (code < 0x10000)
        out += QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'));
}
} // namespace

QString escapedForConsole(const QString& text) {
    qsizetype i = 0;
    // Most lines are plain: they come back as they are, without a copy.
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate() || !passes(c.unicode()))
            break;
    }
    if (i == text.size())
        return text;
    QString out = text.left(i);
    while (i < text.size()) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            units = 2;
        }
        // A lone surrogate is of no category that passes.
        if (passes(code))
            out += QStringView(text).mid(i, units);
        else
            appendEscape(out, code);
        i += units;
    }
    return out;
}

QString consoleText(const QString& text, const SecretMask& mask) {
    if (text.size() <= kConsoleLimit / 10) // however it is escaped, it stays within the limit
        return mask.apply(escapedForConsole(text));
    // Escaping only lengthens a text: its first (limit + reach) characters escape to at least
    // that many.
    const QString escaped = escapedForConsole(text.left(kConsoleLimit + mask.reach()));
    if (escaped.size() <= kConsoleLimit)
        return mask.apply(escaped);
    qsizetype keep = kConsoleLimit;
    if (escaped.at(keep - 1).isHighSurrogate())
        --keep;
    return mask.apply(escaped, keep) +
           QStringLiteral("… (%1 caracteres en total)").arg(text.size());
}

Console::Console(std::FILE* out, std::FILE* errors, QObject* parent)
    : QObject(parent), m_out(out), m_errors(errors) {}

void Console::line(const QString& text) {
    const QString shown = consoleText(text, m_mask);
    writeLine(m_out, shown);
    emit lineWritten(shown);
}

void Console::unhandled(const QString& error) {
    // One line per error: a line break inside the text is written as "\n".
    const QString logged = consoleText(error, m_mask);
    writeLine(m_errors, QStringLiteral("Unhandled error: ") + logged);
    emit errorLogged(logged);
}
