// The notice answer: a JSON object, decoded by the charset its Content-Type names. Each field
// read is checked against the input, read here by Qt's JSON parser on its own: "respuesta" as
// the console writes it, the notice only for the text "1", and each of its four texts exactly
// the text its key holds ("" when the key is absent or holds no text).

#include "core/json_text.h"
#include "core/notice_answer.h"
#include "core/wire_format.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {
QString textAt(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HttpResult result = fuzzAnswer(data, size);
    const ServiceAnswer<NoticeAnswer> answer = readNoticeAnswer(result);
    using R = NoticeAnswer::Outcome;

    if (result.outcome == HttpResult::Outcome::TimedOut) {
        FUZZ_CHECK(!answer.ok());
        FUZZ_CHECK(answer.failure().text() == kConnectionTimeout);
        return 0;
    }
    if (!result.answered()) {
        FUZZ_CHECK(!answer.ok());
        FUZZ_CHECK(answer.failure().text() ==
                   (result.error.isEmpty() ? kHttpConnectionError : result.error));
        return 0;
    }

    // An answer, whatever its status: the body, decoded by its charset, must be a JSON object.
    // (Qt's document parser passes over a byte order mark before it, which JSON's grammar does
    // not allow; a text that still begins with one after decoding is no JSON.)
    const std::optional<QString> text = decodeText(result.body, result.contentType);
    QJsonParseError error{};
    const QJsonDocument document = text && !text->startsWith(QChar(0xfeff))
                                       ? QJsonDocument::fromJson(text->toUtf8(), &error)
                                       : QJsonDocument();
    if (!text || error.error != QJsonParseError::NoError || !document.isObject()) {
        FUZZ_CHECK(!answer.ok());
        FUZZ_CHECK(!answer.failure().text().isEmpty());
        return 0;
    }
    FUZZ_CHECK(answer.ok());
    const NoticeAnswer& reply = answer.value();
    const bool noticeEmpty = reply.notice.coltit.isEmpty() && reply.notice.fondotit.isEmpty() &&
                             reply.notice.titulo.isEmpty() && reply.notice.mensaje.isEmpty();
    const QJsonObject object = document.object();
    const QJsonValue value = object.value(QLatin1String("respuesta"));
    FUZZ_CHECK(reply.respuesta == jsonPlainText(value));
    if (!value.isString() || value.toString() != QLatin1String("1")) {
        FUZZ_CHECK(reply.outcome == R::NoNotice);
        FUZZ_CHECK(noticeEmpty);
        return 0;
    }
    FUZZ_CHECK(reply.outcome == R::Notice);
    FUZZ_CHECK(reply.respuesta == QLatin1String("1"));
    FUZZ_CHECK(reply.notice.coltit == textAt(object, "coltit"));
    FUZZ_CHECK(reply.notice.fondotit == textAt(object, "fondotit"));
    FUZZ_CHECK(reply.notice.titulo == textAt(object, "titulo"));
    FUZZ_CHECK(reply.notice.mensaje == textAt(object, "mensaje"));
    return 0;
}
