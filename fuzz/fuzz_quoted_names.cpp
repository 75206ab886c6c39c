// The Content-Disposition of a multipart part: its field name and file name between quotes.
// The input is UTF-16 code units; U+0000 ends the name, the rest is the file name. Read back
// as a service reads the header (with or without backslash escapes), the header is exactly
// the two parameters, each value stays within its quotes on the one header line, and
// percent-decoding it gives the name's UTF-8 back.

#include "core/upload.h"
#include "fuzz_support.h"

#include <cstring>
#include <optional>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
// Reads `prefix` and then a quoted value from `header` at `at`; the value's raw bytes.
std::optional<QByteArray> quotedAfter(const QByteArray& header, qsizetype& at,
                                      const QByteArray& prefix) {
    if (header.mid(at, prefix.size()) != prefix)
        return std::nullopt;
    at += prefix.size();
    if (at >= header.size() || header.at(at) != '"')
        return std::nullopt;
    const qsizetype end = header.indexOf('"', at + 1);
    if (end < 0)
        return std::nullopt;
    const QByteArray value = header.mid(at + 1, end - at - 1);
    at = end + 1;
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString input(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(input.data(), data, size_t(input.size()) * 2);
    const qsizetype nul = input.indexOf(QChar(0));
    const QString name = nul < 0 ? input : input.left(nul);
    const QString fileName = nul < 0 ? QString() : input.mid(nul + 1);

    const QByteArray header = formDataDisposition(name, fileName);
    // One header line of visible characters: no control character at all.
    for (const char c : header)
        FUZZ_CHECK(uchar(c) >= 0x20 && uchar(c) != 0x7f);

    qsizetype at = 0;
    const std::optional<QByteArray> quotedName = quotedAfter(header, at, "form-data; name=");
    FUZZ_CHECK(quotedName.has_value());
    std::optional<QByteArray> quotedFile;
    if (!fileName.isNull()) {
        quotedFile = quotedAfter(header, at, "; filename=");
        FUZZ_CHECK(quotedFile.has_value());
    }
    FUZZ_CHECK(at == header.size()); // nothing after the last quote
    for (const std::optional<QByteArray>& value : {quotedName, quotedFile}) {
        // A reader that takes a backslash as an escape sees the same end of the value.
        if (value)
            FUZZ_CHECK(!value->contains('\\'));
    }
    FUZZ_CHECK(QByteArray::fromPercentEncoding(*quotedName) == name.toUtf8());
    if (quotedFile)
        FUZZ_CHECK(QByteArray::fromPercentEncoding(*quotedFile) == fileName.toUtf8());
    return 0;
}
