// The history answer of one day: "null" or a JSON list of record objects, and the colours of
// the records it gives.

#include "core/registro.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    const ServiceAnswer<HistoryAnswer> answer = readHistory(result);
    if (!answer.ok()) {
        FUZZ_CHECK(!answer.failure().description.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.answered());
    FUZZ_CHECK(answer.failure().description.isEmpty());
    const HistoryAnswer& reply = answer.value();
    if (reply.noRecords)
        FUZZ_CHECK(reply.records.isEmpty());
    // However long the list, no more than the cap is read.
    FUZZ_CHECK(reply.records.size() == qMin(reply.listed, kMaxHistoryRecords));
    for (const Registro& record : reply.records) {
        FUZZ_CHECK(!record.colre.contains(QLatin1Char('#')));
        FUZZ_CHECK(!record.coldif.contains(QLatin1Char('#')));
        FUZZ_CHECK(record.kindColour().isValid());
        FUZZ_CHECK(record.differenceColour().isValid());
    }
    return 0;
}
