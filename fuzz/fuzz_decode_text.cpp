// The decoding of a text answer by the charset its Content-Type names. The input is the
// Content-Type, a line break, then the body.

#include "core/wire_format.h"
#include "fuzz_support.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const std::optional<QString> text = decodeText(body, contentType);
    if (!text)
        return 0;
    // Every byte of a Latin-1 body is one character.
    if (!contentType.toLower().contains("charset"))
        FUZZ_CHECK(*text == QString::fromLatin1(body));
    // A body accepted as UTF-8 is its text's UTF-8, but for a leading byte order mark.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString name = charset.match(QString::fromLatin1(contentType)).captured(1).toLower();
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8")) {
        QByteArray expected = body;
        if (expected.startsWith("\xef\xbb\xbf"))
            expected.remove(0, 3);
        FUZZ_CHECK(text->toUtf8() == expected);
    }
    return 0;
}
