#include "notice_answer.h"

#include "core/json_text.h"
#include "core/wire_format.h"

#include <QJsonObject>

namespace {
// A key of the notice that must hold text; anything else reads as empty.
QString texto(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}
} // namespace

RespuestaAviso leerRespuestaAviso(const HttpResult& result) {
    RespuestaAviso answer;
    if (result.outcome == HttpResult::Outcome::TimedOut) {
        answer.resultado = RespuestaAviso::Resultado::TiempoAgotado;
        answer.error = kConnectionTimeout;
        return answer;
    }
    if (!result.answered()) {
        answer.error = result.error.isEmpty() ? kHttpConnectionError : result.error;
        return answer;
    }
    const std::optional<QString> text = decodeText(result.body, result.contentType);
    if (!text) {
        answer.error =
            QStringLiteral("La respuesta del aviso no se pudo leer con su juego de caracteres.");
        return answer;
    }
    QString parseError;
    const std::optional<QJsonValue> value = parseJsonValue(text->toUtf8(), &parseError);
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
        answer.resultado = RespuestaAviso::Resultado::SinAviso;
        return answer;
    }
    answer.resultado = RespuestaAviso::Resultado::Aviso;
    answer.aviso = {
        texto(object, QStringLiteral("coltit")), texto(object, QStringLiteral("fondotit")),
        texto(object, QStringLiteral("titulo")), texto(object, QStringLiteral("mensaje"))};
    return answer;
}
