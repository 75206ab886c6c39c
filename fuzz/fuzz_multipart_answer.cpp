// The text of the multipart upload's answer: JSON when declared so, UTF-8 otherwise.

#include "core/upload.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    const MultipartAnswer reply = readMultipartAnswer(result);
    if (!reply.ok()) {
        FUZZ_CHECK(!reply.failure().text().isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.answered());
    FUZZ_CHECK(result.status >= 200 && result.status <= 299);
    FUZZ_CHECK(reply.failure().description.isEmpty());
    return 0;
}
