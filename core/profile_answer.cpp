/*
 * Turns the answer of the profile query into a Profile in stages: decoding the text, parsing the
 * JSON, then filling the members through the kProfileFields table. The first stage that fails ends
 * the reading with its failure.
 */
#include "profile_answer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

ServiceAnswer<Profile> readProfile(const HttpResult& result, QString* shownBody) {
    const ServiceAnswer<ServiceText> text = readText(
        result,
        QStringLiteral("La respuesta del perfil no se pudo leer con su juego de caracteres"),
        QStringLiteral("La consulta del perfil falló: "));
    if (!text.ok())
        return text.failure();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return ServiceFailure::content(QStringLiteral("La respuesta del perfil no es JSON: ") +
                                       parseError.errorString());
    // Set before the object check, so a JSON array is handed over too; the failures above leave it
    // untouched.
    if (shownBody)
        *shownBody = text->body;
    if (!document.isObject())
        return ServiceFailure::content(
            QStringLiteral("La respuesta del perfil no es un objeto JSON"));
    const QJsonObject object = document.object();
    Profile profile;
    for (const ProfileField& field : kProfileFields) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        // An empty text passes; a missing key, null or a number does not. For an optional field,
        // toString() turns these into an empty text.
        if (!value.isString() && field.need == ProfileField::Need::Required)
            return ServiceFailure::content(
                QStringLiteral("La respuesta del perfil no tiene un texto en \"%1\"")
                    .arg(QLatin1String(field.key)));
        profile.*field.member = value.toString();
    }
    return profile;
}
