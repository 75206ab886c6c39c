#include "notice_answer.h"

#include "core/json_text.h"
#include "core/wire_format.h"

#include <QJsonObject>

namespace {
// A key of the notice that must hold text; anything else reads as empty.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}
} // namespace

NoticeAnswer readNoticeAnswer(const HttpResult& result) {
    NoticeAnswer answer;
    if (result.outcome == HttpResult::Outcome::TimedOut) {
        answer.outcome = NoticeAnswer::Outcome::TimedOut;
        answer.error = kConnectionTimeout;
        return answer;
    }
    if (!result.answered()) {
        answer.error = result.error.isEmpty() ? kHttpConnectionError : result.error;
        return answer;
    }
    const std::optional<QString> decoded = decodeText(result.body, result.contentType);
    if (!decoded) {
        answer.error =
            QStringLiteral("La respuesta del aviso no se pudo leer con su juego de caracteres.");
        return answer;
    }
    QString parseError;
    const std::optional<QJsonValue> value = parseJsonValue(decoded->toUtf8(), &parseError);
    if (!value) {
        answer.error = QStringLiteral("La respuesta del aviso no es JSON válido: ") + parseError;
        return answer;
    }
    if (!value->isObject()) {
        answer.error = QStringLiteral("La respuesta del aviso es %1 en lugar de un objeto JSON.")
                           .arg(jsonKindName(*value));
        return answer;
    }
    const QJsonObject object = value->toObject();
    const QJsonValue respuesta = object.value(QStringLiteral("respuesta"));
    answer.respuesta = jsonPlainText(respuesta);
    if (!respuesta.isString() || respuesta.toString() != QLatin1String("1")) {
        answer.outcome = NoticeAnswer::Outcome::NoNotice;
        return answer;
    }
    answer.outcome = NoticeAnswer::Outcome::Notice;
    answer.notice = {
        text(object, QStringLiteral("coltit")), text(object, QStringLiteral("fondotit")),
        text(object, QStringLiteral("titulo")), text(object, QStringLiteral("mensaje"))};
    return answer;
}
