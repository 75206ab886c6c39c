// The console's treatment of a line: escaped, then masked. The input is a secret, a NUL byte,
// then a line (both UTF-8) in which byte 0x01 followed by a selector byte puts in the secret in
// one of the forms the mask claims to cover, and 0x02 followed by a byte the base64 of a form
// body that carries it, at the alignment and in the alphabet the byte chooses. Whatever the
// line, what the console shows holds the secret in none of those forms, holds no character
// that steers a terminal, and is at most a bounded multiple of the line's length.

#include "core/console.h"
#include "core/wire_format.h"
#include "fuzz_support.h"

#include <algorithm>
#include <QDebug>
#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
QString formValue(const QString& text) {
    return QString::fromLatin1(encodeForm({{QString(), text}}).mid(1));
}

QString percent(const QString& text, bool lowerCase) {
    QString out = QString::fromLatin1(text.toUtf8().toPercentEncoding());
    for (qsizetype i = 0; lowerCase && i + 2 < out.size(); ++i) {
        if (out.at(i) == QLatin1Char('%')) {
            out[i + 1] = out.at(i + 1).toLower();
            out[i + 2] = out.at(i + 2).toLower();
        }
    }
    return out;
}

QString json(const QString& text, bool upperCase) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('/')) {
            out += QLatin1Char('\\') + c;
        } else if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            const QString hex = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            out += QStringLiteral("\\u") + (upperCase ? hex.toUpper() : hex);
        } else {
            out += c;
        }
    }
    return out;
}

QString htmlNumeric(const QString& text, bool hex) {
    QString out;
    for (const char32_t c : text.toUcs4())
        out += hex ? QStringLiteral("&#x%1;").arg(uint(c), 0, 16)
                   : QStringLiteral("&#%1;").arg(uint(c));
    return out;
}

// Each character beyond ASCII as "?", with the blanks and without them, the blanks removed,
// every character as "%uXXXX", each "i" as a Turkish capital "İ", and after the first character
// a tag, a comment, a processing instruction or an invisible character's entity: forms with
// something lost or put in, which the mask covers when they keep four of the secret's letters
// and digits (and, for what is put in, when the secret holds no markup of its own).
QStringList lossyForms(const QString& secret) {
    QString spaceless, escaped;
    for (const QChar c : secret) {
        if (!c.isSpace())
            spaceless += c;
        escaped += QStringLiteral("%u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    const auto marked = [](const QString& text) {
        QString out;
        for (const char32_t code : text.toUcs4())
            out += code < 0x80 ? QChar(code) : QChar(u'?');
        return out;
    };
    QStringList forms{escaped, QString(secret).replace(u'i', QChar(0x0130))};
    for (const QString& form : {marked(secret), marked(spaceless), spaceless}) {
        if (std::count_if(form.begin(), form.end(), [](QChar c) { return c.isLetterOrNumber(); }) >=
            4)
            forms << form;
    }
    const bool markup = secret.contains(u'<') || secret.contains(u'>') || secret.contains(u'&');
    if (markup || secret.size() < 2 || secret.at(0).isSurrogate())
        return forms;
    for (const char* inside : {"<b>", "<!-- x -->", "<?x ?>", "&lrm;"})
        forms << secret.left(1) + QString::fromLatin1(inside) + secret.mid(1);
    return forms;
}

// The text forms of the secret that the mask claims to cover.
QStringList textForms(const QString& secret) {
    return QStringList{secret,
                       escapedForConsole(secret),
                       percent(secret, false),
                       percent(secret, true),
                       formValue(secret),
                       json(secret, false),
                       json(secret, true),
                       secret.toHtmlEscaped(),
                       htmlNumeric(secret, false),
                       htmlNumeric(secret, true),
                       QString::fromLatin1(secret.toUtf8())}
           << lossyForms(secret);
}

// The base64 characters that `bytes` alone decide at each alignment, when there are at least
// four of them, in both alphabets.
QStringList base64Cores(const QByteArray& bytes) {
    QStringList cores;
    for (int offset = 0; offset < 3; ++offset) {
        for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            const QByteArray encoded = (QByteArray(offset, 'x') + bytes).toBase64(alphabet);
            const qsizetype first = (8 * offset + 5) / 6;
            const qsizetype last = 8 * (offset + bytes.size()) / 6;
            if (last - first >= 4)
                cores << QString::fromLatin1(encoded.mid(first, last - first));
        }
    }
    return cores;
}

QString formBody(const QString& secret) {
    return QStringLiteral("correo=ana&pass=") + formValue(secret) + QStringLiteral("&idemp=12");
}

bool allowedOnConsole(char32_t code) {
    const QChar::Category category = QChar::category(code);
    return category != QChar::Other_Control && category != QChar::Other_Format &&
           category != QChar::Other_Surrogate && category != QChar::Other_PrivateUse &&
           category != QChar::Other_NotAssigned && category != QChar::Separator_Line &&
           category != QChar::Separator_Paragraph;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype nul = input.indexOf('\0');
    if (nul < 0)
        return 0;
    const QString secret = QString::fromUtf8(input.left(nul));
    const QStringList forms = textForms(secret);

    QString line;
    const QByteArray rest = input.mid(nul + 1);
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char c = rest.at(i);
        if ((c != '\x01' && c != '\x02') || i + 1 >= rest.size())
            continue;
        line += QString::fromUtf8(rest.mid(plainFrom, i - plainFrom));
        const uchar choice = uchar(rest.at(i + 1));
        if (c == '\x01') {
            line += forms.at(choice % forms.size());
        } else {
            const QByteArray body = QByteArray("xy").left(choice % 3) + formBody(secret).toUtf8();
            line += QString::fromLatin1(body.toBase64(choice & 4 ? QByteArray::Base64UrlEncoding
                                                                 : QByteArray::Base64Encoding));
        }
        plainFrom = i + 2;
        ++i;
    }
    line += QString::fromUtf8(rest.mid(plainFrom));

    SecretMask mask;
    mask.add(secret);
    const QString shown = consoleText(line, mask);

    // Nothing that steers a terminal or starts a line.
    const QList<uint> codes = shown.toUcs4();
    for (const uint code : codes)
        FUZZ_CHECK(allowedOnConsole(code));
    // Bounded: an escape is at most ten characters, a masked span becomes three; a cut line
    // holds the console's limit and its length.
    FUZZ_CHECK(shown.size() <= 30 * line.size() || shown.size() <= kConsoleLimit + 64);
    if (mask.isEmpty()) {
        // Whole, or cut at the console's limit.
        const QString escaped = escapedForConsole(line);
        FUZZ_CHECK(escaped.size() <= kConsoleLimit
                       ? shown == escaped
                       : shown.startsWith(QStringView(escaped).left(kConsoleLimit - 1)));
        return 0;
    }

    // A secret written with the mask's own dots would be found in every mask.
    if (secret.contains(QStringLiteral("•")))
        return 0;
    for (const QString& form : forms) {
        if (!form.isEmpty() && shown.contains(form) &&
            qEnvironmentVariableIsSet("QUELVAN_FUZZ_VERBOSE"))
            qInfo().noquote() << "secret" << escapedForConsole(secret) << "form" << form << "line"
                              << escapedForConsole(line) << "shown" << shown;
        FUZZ_CHECK(form.isEmpty() || !shown.contains(form));
    }
    for (const QByteArray& bytes : {secret.toUtf8(), formValue(secret).toUtf8()}) {
        for (const QString& core : base64Cores(bytes))
            FUZZ_CHECK(!shown.contains(core));
    }
    return 0;
}
