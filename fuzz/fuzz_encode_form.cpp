// The form body of every POST. The input is UTF-16 code units: U+0000 ends a name or a value,
// names and values alternate. Decoding the body back gives the same fields whenever the input
// is valid UTF-16 (a lone surrogate has no UTF-8 and is sent replaced).

#include "core/wire_format.h"
#include "fuzz_support.h"

#include <cstring>
#include <QStringDecoder>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
bool validUtf16(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// The service's reading of a form body.
FormFields decodeForm(const QByteArray& body) {
    FormFields fields;
    if (body.isEmpty())
        return fields;
    auto decode = [](QByteArray bytes) {
        bytes.replace('+', ' ');
        // A leading U+FEFF is a character of the field, not a byte order mark to drop.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return QString(utf8.decode(QByteArray::fromPercentEncoding(bytes)));
    };
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        FUZZ_CHECK(equals >= 0);
        fields.append({decode(pair.left(equals)), decode(pair.mid(equals + 1))});
    }
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString input(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(input.data(), data, size_t(input.size()) * 2);
    const QStringList parts = input.split(QChar(0));
    FormFields fields;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        fields.append({parts.at(i), parts.value(i + 1)});
    const QByteArray body = encodeForm(fields);
    // Only the unreserved characters and the form's own signs appear.
    for (const char c : body) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        FUZZ_CHECK(unreserved || c == '%' || c == '+' || c == '&' || c == '=');
    }
    const FormFields decoded = decodeForm(body);
    FUZZ_CHECK(decoded.size() == fields.size());
    if (validUtf16(input))
        FUZZ_CHECK(decoded == fields);
    return 0;
}
