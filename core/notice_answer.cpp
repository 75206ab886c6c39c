/*
 * Turns the HTTP result of a notice request into an answer or a failure, one check after another
 * (charset, JSON, object, then "respuesta"), where the first failed check ends the reading with
 * its own message.
 */
#include "notice_answer.h"

#include "core/json_text.h"

#include <QJsonObject>

namespace {
// A key of the notice that must hold text; anything else reads as empty.
QString field(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}
} // namespace

ServiceAnswer<NoticeAnswer> readNoticeAnswer(const HttpResult& result) {
    const ServiceAnswer<ServiceText> text = readText(
        result,
        QStringLiteral("La respuesta del aviso no se pudo leer con su juego de caracteres."));
    if (!text.ok())
        return text.failure();
    QString parseError;
    // The body is already decoded from its own charset here, so it is encoded again as UTF-8 for
    // the JSON parser.
    const std::optional<QJsonValue> value = parseJsonValue(text->body.toUtf8(), &parseError);
    if (!value)
        return ServiceFailure::content(
            QStringLiteral("La respuesta del aviso no es JSON válido: ") + parseError);
    if (!value->isObject())
        return ServiceFailure::content(
            QStringLiteral("La respuesta del aviso es %1 en lugar de un objeto JSON.")
                .arg(jsonKindName(*value)));
    const QJsonObject object = value->toObject();
    const QJsonValue respuesta = object.value(QStringLiteral("respuesta"));
    NoticeAnswer answer;
    // Filled before the test that may return early, so both outcomes carry it.
    answer.respuesta = jsonPlainText(respuesta);
    if (!respuesta.isString() || respuesta.toString() != QLatin1String("1"))
        return answer;
    answer.outcome = NoticeAnswer::Outcome::Notice;
    // Set by position: the order must stay that of the fields in Notice.
    answer.notice = {
        field(object, QStringLiteral("coltit")), field(object, QStringLiteral("fondotit")),
        field(object, QStringLiteral("titulo")), field(object, QStringLiteral("mensaje"))};
    return answer;
}
