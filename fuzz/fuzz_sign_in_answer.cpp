// The sign-in answer, "1##...##...", and the branch list of field 10 as the branch screen
// prepares and splits it.

#include "core/sign_in_answer.h"
#include "fuzz_support.h"

// Splits the input text at "##" itself and holds what readSignInAnswer returns against those
// fields. The outcome picks the checks: a refused, incomplete or oversized answer ends there, and
// an accepted one goes on to its fields. Only an answer with several branches reaches
// prepareEntries, whose entries then go one by one through splitBranch.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer = QString::fromUtf8(fuzzBytes(data, size));
    const SignInAnswer reply = readSignInAnswer(answer);
    const QStringList fields = answer.split(QStringLiteral("##"));
    switch (reply.outcome) {
    case SignInAnswer::Outcome::Refused:
        FUZZ_CHECK(fields.first() != QLatin1String("1"));
        FUZZ_CHECK(reply.message == fields.first());
        return 0;
    case SignInAnswer::Outcome::Incomplete:
        FUZZ_CHECK(fields.size() < kSignInFields);
        return 0;
    case SignInAnswer::Outcome::Oversized:
        // value() gives a null string past the end, so a short answer fails the check instead of
        // indexing out of range.
        FUZZ_CHECK(fields.value(9) == QLatin1String("1"));
        // More entries than the limit: counted as the list splits, without overlaps.
        FUZZ_CHECK(fields.value(10).split(QStringLiteral("---")).size() - 1 > kMaxBranches);
        return 0;
    case SignInAnswer::Outcome::Accepted:
        break;
    }
    FUZZ_CHECK(reply.accepted());
    FUZZ_CHECK(reply.usuario == fields.at(1));
    FUZZ_CHECK(reply.design.imglogo == fields.at(7));
    FUZZ_CHECK(reply.mode == fields.at(8));
    if (!reply.severalBranches) {
        FUZZ_CHECK(reply.branchEntries.isEmpty());
        FUZZ_CHECK(reply.sucursal == fields.at(10));
        return 0;
    }
    // A list with kMaxBranches separators is still within the limit and splits into one more entry
    // than that.
    FUZZ_CHECK(reply.branchEntries.size() <= kMaxBranches + 1);
    const QStringList entries = prepareEntries(reply.branchEntries);
    // An empty list still yields one entry, so first() below has something to read.
    FUZZ_CHECK(entries.size() == qMax<qsizetype>(reply.branchEntries.size(), 1));
    FUZZ_CHECK(entries.first() == QLatin1String("Ninguna**1**"));
    for (const QString& entry : entries) {
        const Branch branch = splitBranch(entry);
        const qsizetype first = entry.indexOf(QStringLiteral("**"));
        // Searching from first + 2 keeps separators from overlapping: "a***b" has one, at 1, while
        // "a****" has two, at 1 and 3.
        const bool twoSeparators =
            first >= 0 && entry.indexOf(QStringLiteral("**"), first + 2) >= 0;
        FUZZ_CHECK(branch.complete == twoSeparators);
        FUZZ_CHECK(entry.startsWith(branch.name));
    }
    return 0;
}
