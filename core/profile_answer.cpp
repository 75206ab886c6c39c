#include "profile_answer.h"

#include "core/wire_format.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

const QStringList kProfileKeys = {
    QStringLiteral("imagen"),  QStringLiteral("nombre"),    QStringLiteral("idquelvan"),
    QStringLiteral("puesto"),  QStringLiteral("correo"),    QStringLiteral("telmovil"),
    QStringLiteral("telfijo"), QStringLiteral("pais"),      QStringLiteral("estado"),
    QStringLiteral("ciudad"),  QStringLiteral("direccion"),
};

ProfileAnswer readProfile(const HttpResult& result) {
    ProfileAnswer answer;
    auto fail = [&answer](const QString& why) {
        answer.error = why;
        return answer;
    };
    if (!result.answered())
        return fail(QStringLiteral("La consulta del perfil falló: ") + result.error);
    const std::optional<QString> body = decodeText(result.body, result.contentType);
    if (!body)
        return fail(QStringLiteral("La respuesta del perfil no se pudo leer con su juego de "
                                   "caracteres"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("La respuesta del perfil no es JSON: ") +
                    parseError.errorString());
    answer.text = *body;
    if (!document.isObject())
        return fail(QStringLiteral("La respuesta del perfil no es un objeto JSON"));
    const QJsonObject object = document.object();
    for (const QString& key : kProfileKeys) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            return fail(
                QStringLiteral("La respuesta del perfil no tiene un texto en \"%1\"").arg(key));
        answer.values.insert(key, value.toString());
    }
    answer.ok = true;
    return answer;
}
