// The head of an HTTP answer as the transport reads it: curl hands the head over a line at a
// time, and the transport checks each one (network/answer_head.h). The input's first byte picks
// the request's limit (1 MiB for a text, 8 MiB for a picture) and its second what earlier hops
// delivered, in KiB; the rest is the head, cut into lines after each '\n'. Read until a line is
// refused: nothing crashes, a head never holds more than it was given nor passes its byte
// budget unrefused, an interim answer other than "100 Continue" or an encoding that is not on
// the list is refused, and a length that is kept is a number within what the hop may deliver.

#include "fuzz_support.h"
#include "network/answer_head.h"

#include <optional>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
// The properties of a head read to its end without a refusal.
void checkAccepted(const AnswerHead& head, qint64 limit, qint64 spent, qint64 given) {
    FUZZ_CHECK(!(head.status() > 100 && head.status() < 200));
    FUZZ_CHECK(head.contentType().size() + head.location().size() <= given);
    if (const std::optional<qint64>& length = head.length()) {
        FUZZ_CHECK(*length >= 0);
        FUZZ_CHECK(AnswerHead::hasNoBody(head.status()) || *length <= limit - spent);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const qint64 limit = (data[0] & 1) ? qint64(8) << 20 : qint64(1) << 20;
    const qint64 spent = qint64(data[1]) << 10;
    const QByteArray input = fuzzBytes(data + 2, size - 2);
    AnswerHead head(limit, spent);
    qint64 given = 0;
    for (qsizetype at = 0; at < input.size();) {
        const qsizetype end = input.indexOf('\n', at);
        const qsizetype next = end < 0 ? input.size() : end + 1;
        const QByteArray line = input.mid(at, next - at);
        given += line.size();
        at = next;
        if (const std::optional<AnswerHead::Refusal> refusal = head.read(line)) {
            FUZZ_CHECK(!refusal->why.isEmpty());
            FUZZ_CHECK(refusal->cause == HttpResult::Cause::Malformed ||
                       refusal->cause == HttpResult::Cause::TooLarge);
            return 0;
        }
        FUZZ_CHECK(given <= AnswerHead::kMaxBytes);
        const QByteArray lower = line.toLower();
        if (lower.startsWith("content-encoding:")) {
            const QByteArray value = line.mid(17).trimmed().toLower();
            FUZZ_CHECK(value.isEmpty() || value == "identity");
        }
    }
    checkAccepted(head, limit, spent, given);
    return 0;
}
