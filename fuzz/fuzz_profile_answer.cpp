// The profile answer: a JSON object whose eleven keys hold texts.

#include "core/profile_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    const ProfileAnswer reply = readProfile(result);
    if (!reply.ok) {
        FUZZ_CHECK(!reply.error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.answered());
    FUZZ_CHECK(reply.text.has_value());
    FUZZ_CHECK(reply.values.size() == kProfileKeys.size());
    for (const QString& key : kProfileKeys)
        FUZZ_CHECK(reply.values.contains(key));
    return 0;
}
