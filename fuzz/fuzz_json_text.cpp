// Any JSON value read from bytes, and its plain text. A value's text that is JSON itself (every
// kind but a text) reads back to a value with the same text.

#include "core/json_text.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString error;
    const std::optional<QJsonValue> value = parseJsonValue(fuzzBytes(data, size), &error);
    if (!value) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!value->isUndefined());
    const QString text = jsonPlainText(*value);
    FUZZ_CHECK(!jsonKindName(*value).isEmpty());
    if (value->isString()) {
        FUZZ_CHECK(text == value->toString());
        return 0;
    }
    if (value->isDouble() && !std::isfinite(value->toDouble()))
        return 0;
    const std::optional<QJsonValue> again = parseJsonValue(text.toUtf8());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->type() == value->type());
    FUZZ_CHECK(jsonPlainText(*again) == text);
    return 0;
}
