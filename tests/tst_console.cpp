// What the console and the error log show: a secret in no encoding that an echo could use, and
// a service's text without the characters that steer a terminal.

#include "core/console.h"
#include "core/wire_format.h"

#include <array>
#include <cstdio>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

namespace {
// Every character that an encoding treats apart: a letter beyond ASCII, a space, the form's
// signs, a slash, a quote, markup and a plus.
const QString kPassword = QStringLiteral("Se\u00f1al 2024&=ok/\"<x>+");
// The blank at the end of the first text and at the start of the second keeps a form's hexadecimal
// or base64 digits apart from these words, so the readers below find the form as a run of its own.
const QString kBefore = QStringLiteral("Respuesta: ");
const QString kAfter = QStringLiteral(" fin.");

// The pair has an empty name, so only the equals sign stands before the encoded value, and mid(1)
// drops it. The encoding is that of encodeForm itself, not a second version written for the test.
QString formEncoded(const QString& text) {
    return QString::fromLatin1(encodeForm({{QString(), text}}).mid(1));
}

// The password stands between two other fields, so in the base64 rows it begins and ends inside
// the encoded bytes rather than at their edges.
QString formBody(const QString& pass) {
    return QStringLiteral("correo=ana&pass=") + formEncoded(pass) + QStringLiteral("&idemp=12");
}

// Works on the UTF-8 bytes, not on the characters: the letter ñ becomes two escapes, %C3%B1. A
// space becomes %20 and a plus %2B. With everyByte even plain letters are escaped, so S becomes
// %53; lowerCase changes only the digits of the escapes, not the plain letters.
QString percentEncoded(const QString& text, bool lowerCase, bool everyByte = false) {
    QString out;
    for (const char byte : text.toUtf8()) {
        // char may be signed, and then a byte such as 0xC3 would be negative and format as a wrong
        // number; as uchar it is 195 and gives c3.
        const uchar b = uchar(byte);
        const bool plain = !everyByte && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                                          (b >= '0' && b <= '9') || b == '-' || b == '.');
        if (!plain) {
            // The width of 2 with a zero as filler keeps two digits for bytes below 0x10, without
            // which an escape would take in the character after it.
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
    // Of the password this makes Se%C3%b1al%202024%26%3Dok%2f%22%3cx%3E%2b: the first escape is in
    // capitals, the second in small letters, and so on. An escape made of decimal digits alone,
    // such as %20, still counts as a turn.
    QString out = escaped;
    bool upper = false;
    // The bound leaves room for two digits after the sign, so a % near the end of the text is not
    // followed past it.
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
            // JSON allows both spellings of a slash, and both decode to the same character.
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

// Goes by code points, not UTF-16 units, because a numeric entity names a whole character. The
// letter ñ gives &#241; or &#xF1;.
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

// Without options this is the standard alphabet with padding; the base64url row passes the other
// one.
QString base64(const QByteArray& bytes, QByteArray::Base64Options options = {}) {
    return QString::fromLatin1(bytes.toBase64(options));
}

// What a reader of the console could decode from a line, each way of reading it.
QString readAsTyped(const QString& shown) {
    return shown;
}

// Decodes on bytes and reads them as UTF-8 only afterwards, so that %C3 and %B1 join into one ñ. A
// plus stays a plus here, unlike in readAsForm.
QString readAsPercent(const QString& shown) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(shown.toUtf8()));
}

QString readAsForm(const QString& shown) {
    // The plus signs turn into spaces before the escapes are decoded. The other way round, a %2B
    // would first become a plus and then a space, and the password's own plus would be lost.
    QByteArray bytes = shown.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// A line that no longer reads as a JSON string is read as it stands.
QString readAsJson(const QString& shown) {
    const QString object = QStringLiteral("{\"s\":\"") + shown + QStringLiteral("\"}");
    // When the text does not parse, the document is null and isObject() is false, which leads to
    // the line itself.
    const QJsonDocument document = QJsonDocument::fromJson(object.toUtf8());
    return document.isObject() ? document.object().value(QStringLiteral("s")).toString() : shown;
}

// Encoding twice turns the % of each escape into %25, so ñ travels as %25C3%25B1. The first pass
// gives back %C3%B1 and the second the letter.
QString readAsPercentTwice(const QString& shown) {
    return readAsPercent(readAsPercent(shown));
}

// The fragment's parser resolves named and numeric entities and drops tags. The password holds
// <x>, which comes back only from rows that escape its angle brackets.
QString readAsHtml(const QString& shown) {
    return QTextDocumentFragment::fromHtml(shown).toPlainText();
}

// Turns each character back into the byte it was misread from: U+00C3 and U+00B1 become C3 B1,
// which is ñ in UTF-8. Characters beyond ISO-8859-1, such as the mask's dots, have no such byte
// and are lost, which does not matter to a search for the password.
QString readAsLatin1Misread(const QString& shown) {
    return QString::fromUtf8(shown.toLatin1());
}

// Undoes the outer encoding first: the row escapes the password for HTML and then writes that as a
// JSON string.
QString readAsJsonThenHtml(const QString& shown) {
    return readAsHtml(readAsJson(shown));
}

// The misreading came last in the making of the row, so it is undone before the entities are
// resolved.
QString readAsMisreadHtml(const QString& shown) {
    return readAsHtml(readAsLatin1Misread(shown));
}

// The console writes a real line break as the two characters of its escape, so it is these visible
// escapes that are taken out, not the control characters.
QString readWithoutBreaks(const QString& shown) {
    QString out = shown;
    return out.remove(QStringLiteral("\\r")).remove(QStringLiteral("\\n"));
}

// Without the console's escapes of NULs and invisible characters.
QString readWithoutFillers(const QString& shown) {
    // In the UTF-16 row each character of the password fits in one byte and the other byte is
    // zero, so removing the escaped NULs is enough to restore it, whichever byte comes first.
    QString out = shown;
    return out.remove(QStringLiteral("\\x00")).remove(QStringLiteral("\\u200b"));
}

// Every run of hexadecimal digits, decoded from either phase.
QString readAsHex(const QString& shown) {
    QString out;
    static const QRegularExpression run(QStringLiteral("[0-9A-Fa-f]+"));
    for (const QRegularExpressionMatch& match : run.globalMatch(shown)) {
        const QByteArray digits = match.captured().toLatin1();
        // The line feed after each decoding keeps two results from joining into a password that
        // neither of them holds.
        out += QString::fromUtf8(QByteArray::fromHex(digits)) + QLatin1Char('\n') +
               QString::fromUtf8(QByteArray::fromHex(digits.mid(1))) + QLatin1Char('\n');
    }
    return out;
}

// Every run of base64 characters, decoded from each of its four phases, in both alphabets; the
// bytes read as text and as a form.
QString readAsBase64(const QString& shown) {
    QString out;
    // Takes in the signs of both alphabets and the padding. The blank or the mark that follows a
    // form ends the run.
    static const QRegularExpression run(QStringLiteral("[A-Za-z0-9+/=_-]+"));
    // The breaks go first, because the backslash of an escaped line break would otherwise split
    // one base64 text into two runs.
    for (const QRegularExpressionMatch& match : run.globalMatch(readWithoutBreaks(shown))) {
        const QByteArray text = match.captured().toLatin1();
        // Four base64 characters stand for three bytes. What is left of a text after a mark may
        // begin anywhere in such a group, and only one of the four starting points then lines up
        // with the original bytes.
        for (int phase = 0; phase < 4; ++phase) {
            for (const auto alphabet :
                 {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
                // Decoding with the wrong alphabet passes over the signs it does not know, which
                // shifts the bytes after them; hence one attempt with each.
                const QByteArray bytes = QByteArray::fromBase64(text.mid(phase), alphabet);
                // The second reading is for the rows that encode the form body, where the password
                // is itself form-encoded under the base64.
                out += QString::fromUtf8(bytes) + QLatin1Char('\n') +
                       readAsForm(QString::fromUtf8(bytes)) + QLatin1Char('\n');
            }
        }
    }
    return out;
}

// The password when the line holds it in another case, as a case-changing echo gives it.
QString readIgnoringCase(const QString& shown) {
    // Returns the password in its own spelling, so that the test can look for kPassword whatever
    // the reader. Folding both sides makes SEÑAL and señal equal; when there is no match the empty
    // text fails the search.
    return shown.toCaseFolded().contains(kPassword.toCaseFolded()) ? kPassword : QString();
}

// The escapes have to be decoded before the cases are compared, since the letters they stand for
// are hidden until then.
QString readAsPercentIgnoringCase(const QString& shown) {
    return readIgnoringCase(readAsPercent(shown));
}

// The newer HTML names of ASCII punctuation, then HTML as a browser reads it.
QString readAsNewerHtml(const QString& shown) {
    // These three names are turned into their characters here; the rest, such as &lt;, &quot; and
    // &ntilde;, is left to readAsHtml.
    QString text = shown;
    text.replace(QStringLiteral("&equals;"), QStringLiteral("="))
        .replace(QStringLiteral("&sol;"), QStringLiteral("/"))
        .replace(QStringLiteral("&plus;"), QStringLiteral("+"));
    return readAsHtml(text);
}

// Decimal entities with any number of leading zeros.
QString readAsPaddedEntities(const QString& shown) {
    // The zeros are matched outside the group, so &#000000000241; captures 241. Seven digits are
    // enough for 1114111, the last code point.
    static const QRegularExpression entity(QStringLiteral("&#0*([0-9]{1,7});"));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : entity.globalMatch(shown)) {
        out += shown.mid(from, match.capturedStart() - from);
        // The temporary array lives until the end of the full expression, which is long enough for
        // fromUcs4 to read its one code point.
        out += QString::fromUcs4(std::array{char32_t(match.captured(1).toUInt())}.data(), 1);
        from = match.capturedEnd();
    }
    // The text after the last entity, or the whole line when it has none.
    return out + shown.mid(from);
}

using Reader = QString (*)(const QString&);
// What a sink holds once its writer is done; closes it.
QByteArray writtenTo(std::FILE* file) {
    // A stream that was written has to be repositioned before it is read; rewind does this, and it
    // also flushes what the writer left in the buffer. The buffer below takes 4096 bytes, so a
    // longer text would come back cut.
    std::rewind(file);
    QByteArray written(4096, '\0');
    written.resize(qsizetype(std::fread(written.data(), 1, size_t(written.size()), file)));
    std::fclose(file);
    return written;
}
} // namespace

// A test column keeps its values in a QVariant, and a function pointer can go there only once its
// type is declared. The declaration has to stand outside any namespace.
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

        // Twenty characters, and 21 bytes in UTF-8, where ñ takes two.
        const QString p = kPassword;
        const QByteArray utf8 = p.toUtf8();
        const QByteArray form = formBody(p).toUtf8();
        QTest::newRow("as typed") << p << &readAsTyped;
        QTest::newRow("percent, upper case") << percentEncoded(p, false) << &readAsPercent;
        QTest::newRow("percent, lower case") << percentEncoded(p, true) << &readAsPercent;
        // This text equals neither the upper-case nor the lower-case row, so a search for those
        // two spellings alone would not find it.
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
        // The escapes of the first pass hold a %, which the second writes as %25: a space travels
        // as %2520.
        QTest::newRow("percent-encoded twice")
            << percentEncoded(percentEncoded(p, false), true) << &readAsPercentTwice;
        QTest::newRow("JSON holding HTML")
            << jsonString(p.toHtmlEscaped(), Json::LowerWithSlash) << &readAsJsonThenHtml;
        // toHtmlEscaped() leaves letters beyond ASCII as they are, so the ñ is given its name by
        // hand.
        QTest::newRow("HTML, named entities")
            << p.toHtmlEscaped().replace(QStringLiteral("\u00f1"), QStringLiteral("&ntilde;"))
            << &readAsHtml;
        QTest::newRow("HTML, decimal entities") << htmlNumeric(p, false) << &readAsHtml;
        QTest::newRow("HTML, newer names of punctuation")
            << p.toHtmlEscaped()
                   .replace(QStringLiteral("\u00f1"), QStringLiteral("&ntilde;"))
                   .replace(QStringLiteral("="), QStringLiteral("&equals;"))
                   .replace(QStringLiteral("/"), QStringLiteral("&sol;"))
                   .replace(QStringLiteral("+"), QStringLiteral("&plus;"))
            << &readAsNewerHtml;
        // The lambda is called where it stands. It pads each code to twelve digits, so S, which is
        // 83, becomes &#000000000083;.
        QTest::newRow("HTML, decimal entities padded with zeros") << [&p] {
            QString padded;
            for (const char32_t code : p.toUcs4())
                padded += QStringLiteral("&#%1;").arg(uint(code), 12, 10, QLatin1Char('0'));
            return padded;
        }() << &readAsPaddedEntities;
        QTest::newRow("upper case") << p.toUpper() << &readIgnoringCase;
        QTest::newRow("lower case, percent-encoded")
            << percentEncoded(p.toLower(), false) << &readAsPercentIgnoringCase;
        QTest::newRow("HTML, hexadecimal entities") << htmlNumeric(p, true) << &readAsHtml;
        // Base64 packs three bytes into four characters, so the same password gives different
        // characters depending on where in a group it starts. The offsets 0, 1 and 2 cover the
        // three cases.
        for (int offset = 0; offset < 3; ++offset) {
            const QByteArray before = QByteArray("xyz").left(offset);
            // The byte added after the password matters at offset 1: the password's last byte is
            // then the first of a group that it shares with this one, and its bits run on into
            // characters that depend on both.
            QTest::addRow("base64 of the password, offset %d", offset)
                << base64(before + utf8 + "!") << &readAsBase64;
            QTest::addRow("base64 of the form body, offset %d", offset)
                << base64(before + form) << &readAsBase64;
        }
        // The one byte in front moves the form off the start of a group.
        QTest::newRow("base64url of the form body")
            << base64("q" + form, QByteArray::Base64UrlEncoding) << &readAsBase64;
        // Sixty characters hold 45 bytes, so the break falls among the fifty letters of filler,
        // and the form begins on the second line, after five more of them.
        QTest::newRow("base64 broken into lines")
            << base64(QByteArray(50, 'a') + form).insert(60, QStringLiteral("\r\n"))
            << &readAsBase64;
        // The user name and its colon take nine bytes, three whole groups, so the password starts
        // on a group.
        QTest::newRow("basic authorization")
            << QStringLiteral("Basic ") + base64("ana@x.mx:" + utf8) << &readAsBase64;
        // insert() changes the text in place, hence the copy of the constant. The break falls
        // between the a and the l of the first word.
        QTest::newRow("a line feed inside")
            << QString(p).insert(4, QLatin1Char('\n')) << &readWithoutBreaks;
        // Falls inside the number: 202, the break, then 4.
        QTest::newRow("a CR LF inside")
            << QString(p).insert(9, QStringLiteral("\r\n")) << &readWithoutBreaks;
        // Each UTF-16 unit gives two characters here, one of them a NUL, which the console shows
        // as an escape and readWithoutFillers removes.
        QTest::newRow("UTF-16 read byte by byte")
            << QString::fromLatin1(
                   QByteArray(reinterpret_cast<const char*>(p.utf16()), p.size() * 2))
            << &readWithoutFillers;
        QTest::newRow("a zero-width space inside")
            << QString(p).insert(5, QChar(0x200b)) << &readWithoutFillers;
        QTest::newRow("hexadecimal dump") << QString::fromLatin1(utf8.toHex()) << &readAsHex;
        // The two bytes of ñ become two characters, U+00C3 and U+00B1, and the rest stays as
        // typed.
        QTest::newRow("UTF-8 misread as ISO-8859-1")
            << QString::fromLatin1(utf8) << &readAsLatin1Misread;
        QTest::newRow("HTML misread as ISO-8859-1")
            << QString::fromLatin1(p.toHtmlEscaped().toUtf8()) << &readAsMisreadHtml;
    }

    void thePasswordIsMaskedInEveryEncoding() {
        QFETCH(QString, carried);
        QFETCH(Reader, read);
        const QString line = kBefore + carried + kAfter;
        // Guards against a row that proves nothing: if its reader could not find the password even
        // in the unmasked line, the check after masking would hold without any mask.
        QVERIFY2(read(consoleText(line, SecretMask())).contains(kPassword),
                 "the row does not carry the password");

        SecretMask mask;
        mask.add(kPassword);
        const QString shown = consoleText(line, mask);
        QVERIFY2(!read(shown).contains(kPassword), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("•••")), qPrintable(shown));
        QVERIFY2(shown.startsWith(kBefore) && shown.endsWith(kAfter), qPrintable(shown));
        // The mark is three characters long, so masking may at most triple the line, which bounds
        // what it can grow to if marks are repeated.
        QVERIFY(shown.size() <= 3 * line.size());
    }

    // What stands before the form, or what the secret itself holds, can change how the line
    // decodes; the form is masked all the same. (Cases the fuzz target found.)
    void aFormIsMaskedWhateverStandsAroundIt_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("form"); // as the line carries it
        const QString p = kPassword;
        // Read as JSON, the first two backslashes make one and the third takes the password's S as
        // its escape, so the password is not whole in the decoded text.
        QTest::newRow("JSON after a run of backslashes")
            << p << QStringLiteral("\\\\\\") + jsonString(p, Json::LowerWithSlash)
            << jsonString(p, Json::LowerWithSlash);
        // The secret begins with two hexadecimal digits, so the line starts %ab%c3%b1 and the
        // first three characters read as one escaped byte instead of the secret's a and b.
        const QString hexStart = QStringLiteral("ab\u00f1");
        QTest::newRow("percent escapes after a %")
            << hexStart << QStringLiteral("%") + percentEncoded(hexStart, true)
            << percentEncoded(hexStart, true);
        // HTML readers accept &gt without its semicolon, so the secret's own &gtk can decode to a
        // greater-than sign and a k, which is no longer the secret.
        const QString entityLike = QStringLiteral("Se\u00f1al&gtk");
        QTest::newRow("an entity's name in a misread echo")
            << entityLike << QString::fromLatin1(entityLike.toUtf8())
            << QString::fromLatin1(entityLike.toUtf8());
        const QString backslash = QStringLiteral("\x06a\\rb");
        QTest::newRow("a backslash and a control character")
            << backslash << QStringLiteral("\\") + backslash << escapedForConsole(backslash);
        // Each blank of the run could start the secret; it is found after the run all the same.
        const QString blankFirst = QStringLiteral(" clave");
        QTest::newRow("a secret that begins with a blank, after a run of blanks")
            << blankFirst << QString(4000, QLatin1Char(' ')) + blankFirst + QStringLiteral(" y")
            << QStringLiteral("clave");
    }

    void aFormIsMaskedWhateverStandsAroundIt() {
        QFETCH(QString, secret);
        QFETCH(QString, line);
        QFETCH(QString, form);
        // The row has to show the form while no secret is known, or its absence below would say
        // nothing.
        QVERIFY(consoleText(line, SecretMask()).contains(form));
        SecretMask mask;
        mask.add(secret);
        const QString shown = consoleText(line, mask);
        // Only the form has to be gone. The exact result is left open, since what stands before
        // the form may be masked along with it.
        QVERIFY2(!shown.contains(form), qPrintable(shown));
    }

    // Writings of a secret that other systems' echoes give it: its UTF-8 read as Windows-1252,
    // its spaces as no-break ones in any form, its letters in capitals as Unicode writes them,
    // its bytes in a hexadecimal dump with separators. Masked whole, the text around it kept.
    void otherWritingsOfTheSecretAreMasked_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("carried"); // the secret as the line carries it

        // The second byte of Ñ is 0x91, which Windows-1252 shows as the quotation mark U+2018,
        // while ISO-8859-1 has a control character there. The two misreadings therefore differ.
        QTest::newRow("UTF-8 read as Windows-1252")
            << QStringLiteral("PA\u00d1UELO-9") << QStringLiteral("PA\u00c3\u2018UELO-9");
        // The three bytes of the sign, E2 82 AC, become three characters.
        QTest::newRow("a euro sign read as Windows-1252")
            << QStringLiteral("precio\u20ac5x") << QStringLiteral("precio\u00e2\u201a\u00ac5x");
        const QString spaced = QStringLiteral("mi clave 7");
        QTest::newRow("&nbsp; for a space") << spaced << QStringLiteral("mi&nbsp;clave&nbsp;7");
        QTest::newRow("&#160; for a space") << spaced << QStringLiteral("mi&#160;clave&#160;7");
        QTest::newRow("U+00A0 for a space") << spaced << QStringLiteral("mi\u00a0clave\u00a07");
        // The secret's own 7 follows the last escape directly, so an escape must end after its two
        // digits; the JSON row below does the same after four.
        QTest::newRow("%C2%A0 for a space") << spaced << QStringLiteral("mi%C2%A0clave%c2%a07");
        QTest::newRow("\\u00a0 for a space in JSON")
            << spaced << QStringLiteral("mi\\u00a0clave\\u00A07");
        QTest::newRow("a narrow no-break space")
            << spaced << QStringLiteral("mi\u202fclave\u202f7");
        QTest::newRow("a no-break space read as Windows-1252")
            << spaced << QStringLiteral("mi\u00c2\u00a0clave\u00c2\u00a07");
        // One character of the secret is two in the line, and in the next row two are one, so the
        // secret and its echo need not be equally long.
        QTest::newRow("\u00df in capitals")
            << QStringLiteral("stra\u00dfe-12") << QStringLiteral("STRASSE-12");
        QTest::newRow("SS written as \u00df")
            << QStringLiteral("STRASSE-12") << QStringLiteral("stra\u00dfe-12");
        QTest::newRow("SS written as \u00df, percent-encoded")
            << QStringLiteral("STRASSE-12") << QStringLiteral("stra%C3%9Fe-12");
        QTest::newRow("a ligature") << QStringLiteral("fino-9x") << QStringLiteral("\ufb01no-9x");
        QTest::newRow("Turkish capitals, a dotted I")
            << QStringLiteral("istanbul26") << QStringLiteral("\u0130STANBUL26");
        QTest::newRow("Turkish capitals of a name")
            << QStringLiteral("Kilimanjaro7") << QStringLiteral("K\u0130L\u0130MANJARO7");
        QTest::newRow("Turkish small letters, a dotless i")
            << QStringLiteral("KILIMANJARO7") << QStringLiteral("k\u0131l\u0131manjaro7");
        QTest::newRow("a dotted capital I as a plain i")
            << QStringLiteral("\u0130stanbul26") << QStringLiteral("istanbul26");
        // The bytes are 63 6c 61 76 65; the rows differ in the separators, the prefix and the case
        // of the digits.
        const QString word = QStringLiteral("clave");
        QTest::newRow("hexadecimal, colons") << word << QStringLiteral("63:6c:61:76:65");
        QTest::newRow("hexadecimal, hyphens") << word << QStringLiteral("63-6C-61-76-65");
        QTest::newRow("hexadecimal, spaces") << word << QStringLiteral("63 6c 61 76 65");
        QTest::newRow("hexadecimal, C array") << word << QStringLiteral("0x63,0x6C,0x61,0x76,0x65");
        QTest::newRow("hexadecimal, C array with spaces")
            << word << QStringLiteral("0x63, 0x6c, 0x61, 0x76, 0x65");
        QTest::newRow("hexadecimal, 0x and spaces")
            << word << QStringLiteral("0X63 0X6C 0X61 0X76 0X65");
        // Echoes that lost something on the way.
        const QString senal = QStringLiteral("Se\u00f1al 2024");
        QTest::newRow("? for a letter beyond ASCII") << senal << QStringLiteral("Se?al 2024");
        QTest::newRow("U+FFFD for a letter beyond ASCII")
            << senal << QStringLiteral("Se\ufffdal 2024");
        // ñ takes two bytes, so an echo that replaces byte by byte gives two marks where one that
        // goes by characters gives one. %EF%BF%BD in the next row is U+FFFD itself in UTF-8.
        QTest::newRow("? for each of its UTF-8 bytes") << senal << QStringLiteral("Se??al 2024");
        QTest::newRow("U+FFFD for each byte, percent-encoded")
            << senal << QStringLiteral("Se%EF%BF%BD%EF%BF%BDal%202024");
        QTest::newRow("spaces removed") << senal << QStringLiteral("Se\u00f1al2024");
        const QString year = QStringLiteral("a\u00f1o 2024x");
        QTest::newRow("? for a letter, spaces removed") << year << QStringLiteral("a?o2024x");
        QTest::newRow("U+FFFD for a letter, spaces removed")
            << year << QStringLiteral("a\ufffdo2024x");
        QTest::newRow("? for each byte, spaces removed") << year << QStringLiteral("a??o2024x");
        // Three changes at once: both spaces are gone and the ñ has become two marks.
        QTest::newRow("U+FFFD for each byte, spaces removed")
            << QStringLiteral("mi clave \u00f1u") << QStringLiteral("miclave\ufffd\ufffdu");
        QTest::newRow("? for a letter, two spaces removed")
            << QStringLiteral("mi clave \u00f1u") << QStringLiteral("miclave?u");
        QTest::newRow("marks dropped") << senal << QStringLiteral("Senal 2024");
        QTest::newRow("marks dropped, spaces removed") << senal << QStringLiteral("SENAL2024");
        QTest::newRow("a decomposed accent dropped")
            << QStringLiteral("caf\u00e9-m\u00fasica") << QStringLiteral("cafe-musica");
        QTest::newRow("\u00df spelt ss")
            << QStringLiteral("Stra\u00dfe 99") << QStringLiteral("strasse 99");
        // Unlike é, these letters do not decompose into a base letter and a mark, so dropping
        // marks alone would leave them as they are.
        QTest::newRow("\u00e6 spelt ae, \u00f8 spelt o")
            << QStringLiteral("l\u00e6r-\u00f8l-7") << QStringLiteral("laer-ol-7");
        // In this writing %F1 is the code of the character, not a UTF-8 byte: ñ is one escape here
        // and two in ordinary percent encoding.
        QTest::newRow("%uXXXX beyond Latin-1, %XX within")
            << QStringLiteral("clave\u20ac\u00f1-1") << QStringLiteral("clave%u20AC%F1-1");
        QTest::newRow("%uXXXX for every character")
            << QStringLiteral("clave") << QStringLiteral("%u0063%u006c%u0061%u0076%u0065");
        QTest::newRow("a tag inside")
            << QStringLiteral("password") << QStringLiteral("pa<b>ss</b>word");
        QTest::newRow("a tag with attributes inside")
            << senal << QStringLiteral("Se<span style=\"color:red\">\u00f1</span>al 2024");
        QTest::newRow("an escaped tag inside")
            << QStringLiteral("password") << QStringLiteral("pa&lt;i&gt;ss&lt;/i&gt;word");
        QTest::newRow("&shy; inside")
            << QStringLiteral("password") << QStringLiteral("pa&shy;ssword");
        QTest::newRow("<wbr> inside")
            << QStringLiteral("password") << QStringLiteral("pass<wbr>word");
        // The bytes of ñ are C3 B1. Mac Roman shows them as a root sign and a plus-minus sign,
        // code page 437 as two box-drawing characters.
        QTest::newRow("UTF-8 read as Mac Roman")
            << senal << QStringLiteral("Se\u221a\u00b1al 2024");
        QTest::newRow("UTF-8 read as code page 437")
            << senal << QStringLiteral("Se\u251c\u2592al 2024");
        QTest::newRow("\u20ac read as Mac Roman") << QStringLiteral("precio\u20ac5x")
                                                  << QStringLiteral("precio\u201a\u00c7\u00a8"
                                                                    "5x");
    }

    void otherWritingsOfTheSecretAreMasked() {
        QFETCH(QString, secret);
        QFETCH(QString, carried);
        const QString line = kBefore + carried + kAfter;
        // Without a secret the line passes unchanged, so whatever differs below is the work of the
        // mask and not of the console's escaping.
        QCOMPARE(consoleText(line, SecretMask()), line);
        SecretMask mask;
        mask.add(secret);
        // Compares the whole line: one mark for the whole secret, with no letter left beside it
        // and none of the surrounding text taken.
        QCOMPARE(consoleText(line, mask), kBefore + QStringLiteral("•••") + kAfter);
    }

    // Whatever shows nothing hides no secret when an echo puts it inside: every format
    // character, by its category, however the line writes it, and markup as far as the mask
    // reaches. A character that shows is no filler, and a comparison is no tag.
    void whatShowsNothingInsideTheSecretIsPassedOver_data() {
        QTest::addColumn<QString>("inside");
        QTest::addColumn<bool>("masked");
        QTest::newRow("a left-to-right mark") << QStringLiteral("\u200e") << true;
        QTest::newRow("a right-to-left mark") << QStringLiteral("\u200f") << true;
        QTest::newRow("function application") << QStringLiteral("\u2061") << true;
        QTest::newRow("invisible separator") << QStringLiteral("\u2063") << true;
        QTest::newRow("Arabic letter mark") << QStringLiteral("\u061c") << true;
        // Takes two UTF-16 units, so its category has to be looked up for the pair and not for
        // each half.
        QTest::newRow("a tag beyond the BMP") << QStringLiteral("\U000e0020") << true;
        // Twelve marks are still passed over, while the forty of a later row are not, so the
        // allowance ends somewhere between the two.
        QTest::newRow("marks of direction, many") << QString(12, QChar(0x200e)) << true;
        QTest::newRow("&lrm;") << QStringLiteral("&lrm;") << true;
        QTest::newRow("&rlm;") << QStringLiteral("&rlm;") << true;
        QTest::newRow("&NoBreak;") << QStringLiteral("&NoBreak;") << true;
        QTest::newRow("&ZeroWidthSpace;") << QStringLiteral("&ZeroWidthSpace;") << true;
        QTest::newRow("&InvisibleTimes;") << QStringLiteral("&InvisibleTimes;") << true;
        QTest::newRow("a format character as the console escapes it")
            << QStringLiteral("\\u2062") << true;
        QTest::newRow("a middle dot shows") << QStringLiteral("\u00b7") << false;
        QTest::newRow("a combining mark shows") << QStringLiteral("\u0301") << false;
        QTest::newRow("an unknown entity shows") << QStringLiteral("&Invisible;") << false;
        QTest::newRow("more than a wrapped echo puts inside")
            << QString(40, QChar(0x200e)) << false;
        QTest::newRow("a comment") << QStringLiteral("<!-- x -->") << true;
        QTest::newRow("a processing instruction") << QStringLiteral("<?php ?>") << true;
        QTest::newRow("a tag opened with a blank") << QStringLiteral("< b>") << true;
        QTest::newRow("a closing tag opened with a blank") << QStringLiteral("< /b>") << true;
        // This mask exists only to ask for its reach. It holds the same secret as the mask in the
        // test, so the sizes of the rows below fit that one too.
        SecretMask mask;
        mask.add(QStringLiteral("password1"));
        const auto styled = [](qsizetype size) {
            // The result is exactly the size asked for: the opening takes 13 characters and the
            // end 2, so a size of 400 leaves 385 letters for the style.
            const QString open = QStringLiteral("<span style=\"");
            return open + QString(size - open.size() - 2, u'a') + QStringLiteral("\">");
        };
        QTest::newRow("a tag with a long style") << styled(400) << true;
        // This row and the next lie on the two sides of the limit: one character more and the tag
        // counts as visible text.
        QTest::newRow("a tag as long as the mask reaches") << styled(mask.reach()) << true;
        QTest::newRow("a tag longer than the mask reaches") << styled(mask.reach() + 1) << false;
        // A digit follows the blank here, where the tag rows above have a letter or a slash and a
        // letter.
        QTest::newRow("a comparison") << QStringLiteral(" < 2 > ") << false;
    }

    void whatShowsNothingInsideTheSecretIsPassedOver() {
        QFETCH(QString, inside);
        QFETCH(bool, masked);
        const QString line =
            kBefore + QStringLiteral("pass") + inside + QStringLiteral("word1") + kAfter;
        SecretMask mask;
        mask.add(QStringLiteral("password1"));
        const QString shown = masked ? kBefore + QStringLiteral("•••") + kAfter : line;
        QCOMPARE(mask.apply(line), shown);
        // consoleText() also escapes what shows nothing, so an unmasked line is compared with its
        // escaped form rather than with the line itself, as mask.apply() is above.
        QCOMPARE(consoleText(line, mask), masked ? shown : consoleText(line, SecretMask()));
    }

    // A lossy form that keeps too few of the secret's letters is not looked for: it would mask
    // ordinary words.
    void lossyFormsOfFewLettersAreNotLookedFor_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("line");
        // Without its two accented letters the secret keeps only three, and the line holds exactly
        // that remainder between question marks.
        QTest::newRow("marks for most letters")
            << QStringLiteral("\u00f1and\u00fa") << QStringLiteral("\u00bf?and? y m\u00e1s?");
        QTest::newRow("a short secret without its space")
            << QStringLiteral("a b") << QStringLiteral("ab abc");
        QTest::newRow("a short secret without its space and its mark")
            << QStringLiteral("s\u00ed no") << QStringLiteral("\u00bfs?no? s\ufffdno s??no");
    }

    void lossyFormsOfFewLettersAreNotLookedFor() {
        QFETCH(QString, secret);
        QFETCH(QString, line);
        SecretMask mask;
        mask.add(secret);
        // Equality with the line shows both that nothing was masked and that nothing in the row
        // needed an escape.
        QCOMPARE(consoleText(line, mask), line);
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
        // One character short of the secret is not the secret: a long common beginning alone must
        // not cause a mark.
        QTest::newRow("the password but its last character") << kPassword.chopped(1);
        QTest::newRow("the password with one letter changed")
            << QString(kPassword).replace(QStringLiteral("ok"), QStringLiteral("oj"));
        QTest::newRow("misread text") << QStringLiteral("SeÃ±or");
        // Starts like the password and departs from it at the fourth letter, with a tag in
        // between, so a tag that is passed over must not turn a near match into a match.
        QTest::newRow("other words with markup and %u escapes")
            << QStringLiteral("<p>Se<b>\u00f1or</b> 2024 %u00F1 Se?or Senor</p>");
        QTest::newRow("capitals, no-break spaces and a hexadecimal dump of other words")
            << QStringLiteral("GROSSE stra\u00dfe\u00a02024 de:ad:be:ef 0x53,0x65");
        QTest::newRow("empty") << QString();
    }

    void linesWithoutTheSecretStayUnchanged() {
        QFETCH(QString, line);
        SecretMask mask;
        mask.add(kPassword);
        // Checked on the mask alone as well, so that a change made there cannot be confused with
        // one made by the escaping.
        QCOMPARE(mask.apply(line), line);
        QCOMPARE(consoleText(line, mask), line);
    }

    // Characters that would steer a terminal or reorder a line are shown as visible escapes;
    // printable text of any script passes.
    void controlCharactersAreEscaped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("colour") << QStringLiteral("a\x1b[31mrojo")
                                << QStringLiteral("a\\x1b[31mrojo");
        QTest::newRow("terminal title")
            << QStringLiteral("\x1b]0;titulo\x07") << QStringLiteral("\\x1b]0;titulo\\x07");
        QTest::newRow("clear screen")
            << QStringLiteral("\x1b[2J\x1b[H") << QStringLiteral("\\x1b[2J\\x1b[H");
        // Unescaped, a carriage return would take the cursor back to the start of the line, and
        // the text after it would cover what was written before.
        QTest::newRow("CR") << QStringLiteral("1\rusuario: 0") << QStringLiteral("1\\rusuario: 0");
        QTest::newRow("LF") << QStringLiteral("1\nusuario: 0") << QStringLiteral("1\\nusuario: 0");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
        QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("x") << QStringLiteral("\\x00x");
        QTest::newRow("backspace") << QStringLiteral("abc\b\b") << QStringLiteral("abc\\x08\\x08");
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7f");
        // U+009B alone does what ESC and a bracket do together, so escaping ESC would not be
        // enough.
        QTest::newRow("C1 CSI, NEL")
            << QStringLiteral("\u009b31m\u0085") << QStringLiteral("\\x9b31m\\x85");
        QTest::newRow("bidi override")
            << QStringLiteral("gnp.\u202eexe") << QStringLiteral("gnp.\\u202eexe");
        QTest::newRow("bidi embeddings") << QStringLiteral("\u202a\u202b\u202c\u202d")
                                         << QStringLiteral("\\u202a\\u202b\\u202c\\u202d");
        QTest::newRow("bidi isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069")
                                       << QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029") << QStringLiteral("a\\u2028b\\u2029");
        // Half of a surrogate pair is no character and has no valid UTF-8, so it is written as its
        // number; the whole pair of the emoji in the last row passes.
        QTest::newRow("a lone surrogate")
            << QString(QChar(0xd800)) + QStringLiteral("x") << QStringLiteral("\\ud800x");
        QTest::newRow("a tag character")
            << QStringLiteral("a\U000E0041") << QStringLiteral("a\\U000e0041");
        QTest::newRow("printable text passes")
            << QStringLiteral("Señal €5 — «sí» 日本 😀 a\u00a0b ́")
            << QStringLiteral("Señal €5 — «sí» 日本 😀 a\u00a0b ́");
    }

    void controlCharactersAreEscaped() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(escapedForConsole(text), shown);

        // Written as one line, whatever the text holds.
        std::FILE* file = std::tmpfile();
        QVERIFY(file);
        Console console(file);
        QStringList lines;
        // Sender and receiver live in the same thread, so the slot runs inside line() and the list
        // is filled when that returns.
        connect(&console, &Console::lineWritten, this, [&](const QString& l) { lines << l; });
        console.line(text);
        QCOMPARE(lines, QStringList{shown});
        std::rewind(file);
        QByteArray written(4096, '\0');
        written.resize(qsizetype(std::fread(written.data(), 1, size_t(written.size()), file)));
        std::fclose(file);
        // The only raw line feed in the sink is the one that ends the line; those of the text were
        // escaped.
        QCOMPARE(written, shown.toUtf8() + '\n');
    }

    // The error log writes one line per error, escaped and masked as the console does.
    void theErrorLogWritesOneEscapedMaskedLine() {
        std::FILE* file = std::tmpfile();
        QVERIFY(file);
        // The first sink is null, so this console has only its error log.
        Console log(nullptr, file);
        log.addSecret(kPassword);
        QStringList logged;
        connect(&log, &Console::errorLogged, this, [&](const QString& e) { logged << e; });
        log.unhandled(QStringLiteral("falló\n\x1b[1mclave ") + percentEncoded(kPassword, true));
        // The signal carries the text without the prefix that the file gets, and it is already
        // escaped and masked.
        const QString expected = QStringLiteral("falló\\n\\x1b[1mclave •••");
        QCOMPARE(logged, QStringList{expected});
        std::rewind(file);
        QByteArray written(4096, '\0');
        written.resize(qsizetype(std::fread(written.data(), 1, size_t(written.size()), file)));
        std::fclose(file);
        QCOMPARE(written, QStringLiteral("Unhandled error: %1\n").arg(expected).toUtf8());
    }

    // One console, two sinks: a line reaches standard output alone, an error the error log
    // alone, and a secret made known once is masked in either.
    void eachLineGoesToItsOwnSink_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errors");
        // An empty expectation for the other sink is part of the row: it shows that nothing was
        // written there too.
        QTest::newRow("a line") << false << QStringLiteral("clave •••\n") << QString();
        QTest::newRow("an error") << true << QString()
                                  << QStringLiteral("Unhandled error: clave •••\n");
    }

    void eachLineGoesToItsOwnSink() {
        QFETCH(bool, error);
        QFETCH(QString, out);
        QFETCH(QString, errors);
        std::FILE* outFile = std::tmpfile();
        std::FILE* errorFile = std::tmpfile();
        QVERIFY(outFile && errorFile);
        Console console(outFile, errorFile);
        console.addSecret(kPassword);
        const QString text = QStringLiteral("clave ") + kPassword;
        if (error)
            console.unhandled(text);
        else
            console.line(text);
        QCOMPARE(writtenTo(outFile), out.toUtf8());
        QCOMPARE(writtenTo(errorFile), errors.toUtf8());
    }

    // A line past the console's limit is cut there, with its length; an echo of the password
    // that the cut splits is masked up to the cut, in whatever form it comes.
    void aLongLineIsCutAndAnEchoAcrossTheCutMasked_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        // 32768 characters, added after the limit so that the line is certain to be cut.
        const QString rest = QStringLiteral("palabra ").repeated(4096);
        const QString cut = QStringLiteral("… (%1 caracteres en total)");
        // The word and its blank are eight characters, so the repetition is exactly as long as the
        // limit as long as that is a multiple of eight; both rows below depend on this.
        const QString words = QStringLiteral("palabra ").repeated(kConsoleLimit / 8);
        QTest::newRow("at the limit, whole") << words << words;
        // The length in the notice is that of the whole line as it came in, not of the part shown.
        QTest::newRow("past it, cut")
            << words + rest << words + cut.arg(words.size() + rest.size());
        const struct {
            const char* name;
            QString carried;
        } forms[] = {
            {"as typed", kPassword},
            {"percent, every byte", percentEncoded(kPassword, true, true)},
            {"HTML, decimal entities", htmlNumeric(kPassword, false)},
            {"JSON, every character \\u", jsonString(kPassword, Json::EveryCharacter)},
        };
        for (const auto& form : forms) {
            const qsizetype length = form.carried.size();
            // Leaves one character of the echo before the cut, then half of it, then all but the
            // last. For the percent form, 63 characters long, that is 1, 31 and 62.
            for (const qsizetype before : {qsizetype(1), length / 2, length - 1}) {
                // The filler is shorter than the limit by the part of the echo that should stand
                // before the cut. The mark then takes the place of that part, and the notice
                // follows it directly.
                const QString line =
                    QString(kConsoleLimit - before, QLatin1Char('x')) + form.carried + rest;
                // The width of qsizetype depends on the platform, so the value is cast to the type
                // that %lld reads.
                QTest::addRow("%s, %lld characters before the cut", form.name,
                              static_cast<long long>(before))
                    << line
                    << QString(kConsoleLimit - before, QLatin1Char('x')) + QStringLiteral("•••") +
                           cut.arg(line.size());
            }
        }
    }

    void aLongLineIsCutAndAnEchoAcrossTheCutMasked() {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        SecretMask mask;
        mask.add(kPassword);
        QCOMPARE(consoleText(line, mask), shown);
    }

    // A secret that holds what an escape writes is masked in the escape too, and one that holds
    // a control character is masked where the line holds it.
    void anEscapeNeverSpellsTheSecret_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("line");
        // The secret is the visible text of an escape, while the line holds the control character
        // itself, so the two become equal only after escaping. The literal is split because c and
        // d are hexadecimal digits and would otherwise belong to the \x escape.
        QTest::newRow("the escape's text") << QStringLiteral("ab\\x1bcd")
                                           << QStringLiteral("ab\x1b"
                                                             "cd");
        QTest::newRow("a tab inside")
            << QStringLiteral("clave\tuno") << QStringLiteral("clave\tuno");
        QTest::newRow("a bidi override inside")
            << QStringLiteral("cla\u202eve") << QStringLiteral("x cla\u202eve");
    }

    void anEscapeNeverSpellsTheSecret() {
        QFETCH(QString, secret);
        QFETCH(QString, line);
        // No sink is needed: the line is taken from the signal, which is emitted without one.
        Console console(nullptr);
        console.addSecret(secret);
        QStringList lines;
        connect(&console, &Console::lineWritten, this, [&](const QString& l) { lines << l; });
        console.line(line);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(!lines.first().contains(secret), qPrintable(lines.first()));
        // For a secret with a tab or an override inside this is the check that counts, since the
        // escaping alone already removes the raw character that the check above looks for.
        QVERIFY2(!lines.first().contains(escapedForConsole(secret)), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(QStringLiteral("•••")), qPrintable(lines.first()));
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so moc's output has to be
// included after it.
QTEST_MAIN(TestConsole)
#include "tst_console.moc"
