// What the console and the error log show: a secret in no encoding that an echo could use.

#include "core/console.h"
#include "core/wire_format.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

namespace {
// Every character that an encoding treats apart: a letter beyond ASCII, a space, the form's
// signs, a slash, a quote, markup and a plus.
const QString kPassword = QStringLiteral("Se\u00f1al 2024&=ok/\"<x>+");
const QString kBefore = QStringLiteral("Respuesta: ");
const QString kAfter = QStringLiteral(" fin.");

QString formEncoded(const QString& text) {
    return QString::fromLatin1(encodeForm({{QString(), text}}).mid(1));
}

QString formBody(const QString& pass) {
    return QStringLiteral("correo=ana&pass=") + formEncoded(pass) + QStringLiteral("&idemp=12");
}

QString percentEncoded(const QString& text, bool lowerCase, bool everyByte = false) {
    QString out;
    for (const char byte : text.toUtf8()) {
        const uchar b = uchar(byte);
        const bool plain = !everyByte && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                                          (b >= '0' && b <= '9') || b == '-' || b == '.');
        if (!plain) {
            const QString hex = QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
            out += QLatin1Char('%') + (lowerCase ? hex : hex.toUpper());
        } else {
            out += QChar(b);
        }
    }
    return out;
}

// Alternates the case of the escapes' digits: %C3%b1...
QString mixedCase(const QString& escaped) {
    QString out = escaped;
    bool upper = false;
    for (qsizetype i = 0; i + 2 < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('%'))
            continue;
        upper = !upper;
        for (const qsizetype digit : {i + 1, i + 2})
            out[digit] = upper ? out.at(digit).toUpper() : out.at(digit).toLower();
    }
    return out;
}

enum class Json { LowerWithSlash, UpperWithoutSlash, EveryCharacter };

QString jsonString(const QString& text, Json style) {
    QString out;
    for (const QChar c : text) {
        const bool escapeAll = style == Json::EveryCharacter;
        if (!escapeAll && (c == QLatin1Char('"') || c == QLatin1Char('\\'))) {
            out += QLatin1Char('\\') + c;
        } else if (!escapeAll && c == QLatin1Char('/')) {
            out += style == Json::LowerWithSlash ? QStringLiteral("\\/") : QStringLiteral("/");
        } else if (escapeAll || c.unicode() > 0x7e) {
            const QString hex = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            out += QStringLiteral("\\u") + (style == Json::UpperWithoutSlash ? hex.toUpper() : hex);
        } else {
            out += c;
        }
    }
    return out;
}

QString htmlNumeric(const QString& text, bool hex) {
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (hex)
            out += QStringLiteral("&#x") + QString::number(c, 16).toUpper() + QLatin1Char(';');
        else
            out += QStringLiteral("&#%1;").arg(c);
    }
    return out;
}

QString base64(const QByteArray& bytes, QByteArray::Base64Options options = {}) {
    return QString::fromLatin1(bytes.toBase64(options));
}

// What a reader of the console could decode from a line, each way of reading it.
QString readAsTyped(const QString& shown) {
    return shown;
}

QString readAsPercent(const QString& shown) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(shown.toUtf8()));
}

QString readAsForm(const QString& shown) {
    QByteArray bytes = shown.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// A line that no longer reads as a JSON string is read as it stands.
QString readAsJson(const QString& shown) {
    const QString object = QStringLiteral("{\"s\":\"") + shown + QStringLiteral("\"}");
    const QJsonDocument document = QJsonDocument::fromJson(object.toUtf8());
    return document.isObject() ? document.object().value(QStringLiteral("s")).toString() : shown;
}

QString readAsPercentTwice(const QString& shown) {
    return readAsPercent(readAsPercent(shown));
}

QString readAsHtml(const QString& shown) {
    return QTextDocumentFragment::fromHtml(shown).toPlainText();
}

QString readAsLatin1Misread(const QString& shown) {
    return QString::fromUtf8(shown.toLatin1());
}

QString readAsJsonThenHtml(const QString& shown) {
    return readAsHtml(readAsJson(shown));
}

QString readAsMisreadHtml(const QString& shown) {
    return readAsHtml(readAsLatin1Misread(shown));
}

QString readWithoutBreaks(const QString& shown) {
    QString out = shown;
    return out.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

// Every run of base64 characters, decoded from each of its four phases, in both alphabets; the
// bytes read as text and as a form.
QString readAsBase64(const QString& shown) {
    QString out;
    static const QRegularExpression run(QStringLiteral("[A-Za-z0-9+/=_-]+"));
    for (const QRegularExpressionMatch& match : run.globalMatch(readWithoutBreaks(shown))) {
        const QByteArray text = match.captured().toLatin1();
        for (int phase = 0; phase < 4; ++phase) {
            for (const auto alphabet :
                 {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
                const QByteArray bytes = QByteArray::fromBase64(text.mid(phase), alphabet);
                out += QString::fromUtf8(bytes) + QLatin1Char('\n') +
                       readAsForm(QString::fromUtf8(bytes)) + QLatin1Char('\n');
            }
        }
    }
    return out;
}

using Reader = QString (*)(const QString&);
} // namespace

Q_DECLARE_METATYPE(Reader)

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    // The password in each form that an echo could carry it: read back the way that form is
    // read, the line shows it while the console does not know the secret, and no longer once
    // it does; the text around it stays.
    void thePasswordIsMaskedInEveryEncoding_data() {
        QTest::addColumn<QString>("carried"); // the password as the line carries it
        QTest::addColumn<Reader>("read");

        const QString p = kPassword;
        const QByteArray utf8 = p.toUtf8();
        const QByteArray form = formBody(p).toUtf8();
        QTest::newRow("as typed") << p << &readAsTyped;
        QTest::newRow("percent, upper case") << percentEncoded(p, false) << &readAsPercent;
        QTest::newRow("percent, lower case") << percentEncoded(p, true) << &readAsPercent;
        QTest::newRow("percent, mixed case")
            << mixedCase(percentEncoded(p, false)) << &readAsPercent;
        QTest::newRow("percent, every byte") << percentEncoded(p, true, true) << &readAsPercent;
        QTest::newRow("form, + for a space") << formEncoded(p) << &readAsForm;
        QTest::newRow("the whole form body") << formBody(p) << &readAsForm;
        QTest::newRow("JSON, \\u lower case, \\/")
            << jsonString(p, Json::LowerWithSlash) << &readAsJson;
        QTest::newRow("JSON, \\u upper case")
            << jsonString(p, Json::UpperWithoutSlash) << &readAsJson;
        QTest::newRow("JSON, every character \\u")
            << jsonString(p, Json::EveryCharacter) << &readAsJson;
        QTest::newRow("percent-encoded twice")
            << percentEncoded(percentEncoded(p, false), true) << &readAsPercentTwice;
        QTest::newRow("JSON holding HTML")
            << jsonString(p.toHtmlEscaped(), Json::LowerWithSlash) << &readAsJsonThenHtml;
        QTest::newRow("HTML, named entities")
            << p.toHtmlEscaped().replace(QStringLiteral("\u00f1"), QStringLiteral("&ntilde;"))
            << &readAsHtml;
        QTest::newRow("HTML, decimal entities") << htmlNumeric(p, false) << &readAsHtml;
        QTest::newRow("HTML, hexadecimal entities") << htmlNumeric(p, true) << &readAsHtml;
        for (int offset = 0; offset < 3; ++offset) {
            const QByteArray before = QByteArray("xyz").left(offset);
            QTest::addRow("base64 of the password, offset %d", offset)
                << base64(before + utf8 + "!") << &readAsBase64;
            QTest::addRow("base64 of the form body, offset %d", offset)
                << base64(before + form) << &readAsBase64;
        }
        QTest::newRow("base64url of the form body")
            << base64("q" + form, QByteArray::Base64UrlEncoding) << &readAsBase64;
        QTest::newRow("base64 broken into lines")
            << base64(QByteArray(50, 'a') + form).insert(60, QStringLiteral("\r\n"))
            << &readAsBase64;
        QTest::newRow("basic authorization")
            << QStringLiteral("Basic ") + base64("ana@x.mx:" + utf8) << &readAsBase64;
        QTest::newRow("a line feed inside")
            << QString(p).insert(4, QLatin1Char('\n')) << &readWithoutBreaks;
        QTest::newRow("a CR LF inside")
            << QString(p).insert(9, QStringLiteral("\r\n")) << &readWithoutBreaks;
        QTest::newRow("UTF-8 misread as ISO-8859-1")
            << QString::fromLatin1(utf8) << &readAsLatin1Misread;
        QTest::newRow("HTML misread as ISO-8859-1")
            << QString::fromLatin1(p.toHtmlEscaped().toUtf8()) << &readAsMisreadHtml;
    }

    void thePasswordIsMaskedInEveryEncoding() {
        QFETCH(QString, carried);
        QFETCH(Reader, read);
        const QString line = kBefore + carried + kAfter;
        QVERIFY2(read(SecretMask().apply(line)).contains(kPassword),
                 "the row does not carry the password");

        SecretMask mask;
        mask.add(kPassword);
        const QString shown = mask.apply(line);
        QVERIFY2(!read(shown).contains(kPassword), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("•••")), qPrintable(shown));
        QVERIFY2(shown.startsWith(kBefore) && shown.endsWith(kAfter), qPrintable(shown));
        QVERIFY(shown.size() <= 3 * line.size());
    }

    // Lines that do not carry the secret come back as they are, whatever they hold.
    void linesWithoutTheSecretStayUnchanged_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("the app's own") << QStringLiteral("Tu Entrada se registró correctamente");
        QTest::newRow("another form body")
            << QStringLiteral("correo=ana&pass=otra+clave%21&idemp=12");
        QTest::newRow("JSON escapes") << QStringLiteral("{\"msg\":\"Se\\u00f1or\\/a \\\"x\\\"\"}");
        QTest::newRow("HTML entities") << QStringLiteral("<p>Se&ntilde;or &amp; &#241;&#xF1;</p>");
        QTest::newRow("base64") << base64("correo=ana&pass=otra+clave&idemp=12");
        QTest::newRow("the password but its last character") << kPassword.chopped(1);
        QTest::newRow("the password with one letter changed")
            << QString(kPassword).replace(QStringLiteral("ok"), QStringLiteral("oK"));
        QTest::newRow("misread text") << QStringLiteral("SeÃ±or");
        QTest::newRow("empty") << QString();
    }

    void linesWithoutTheSecretStayUnchanged() {
        QFETCH(QString, line);
        SecretMask mask;
        mask.add(kPassword);
        QCOMPARE(mask.apply(line), line);
    }
};

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
