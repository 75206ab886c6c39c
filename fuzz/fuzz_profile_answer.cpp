// The profile answer: a JSON object whose eleven keys hold texts.

#include "core/profile_answer.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    QString shownBody;
    const ServiceAnswer<Profile> reply = readProfile(result, &shownBody);
    if (!reply.ok()) {
        FUZZ_CHECK(!reply.failure().description.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.answered());
    FUZZ_CHECK(!shownBody.isNull());
    // Every required key held a text, and each member holds what its key held.
    const QJsonObject object = QJsonDocument::fromJson(shownBody.toUtf8()).object();
    for (const ProfileField& field : kProfileFields) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        if (field.need == ProfileField::Need::Required)
            FUZZ_CHECK(value.isString());
        FUZZ_CHECK(reply.value().*field.member == value.toString());
    }
    return 0;
}
