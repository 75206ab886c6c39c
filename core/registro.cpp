/*
 * Turns the service's answer for one day's history into records that a card can show. readHistory
 * takes the body from readText, settles the "null" day, parses the rest as a JSON list and hands
 * each element to Registro::fromJson. The first step that fails ends the reading, and its message
 * becomes the failure of the whole answer, so no partial list comes back.
 */
#include "registro.h"

#include "core/diseno.h"
#include "core/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QJsonValue>

std::optional<Registro> Registro::fromJson(const QJsonObject& json, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<Registro> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // "id" is checked like the others but not kept: a record whose id is a number fails here.
    static const char* const readKeys[] = {"id",   "nombre", "fecha",      "colre",    "registro",
                                           "hora", "coldif", "diferencia", "sucursal", "direccion"};
    for (const char* key : readKeys) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isString() && !value.isNull() && !value.isUndefined())
            return fail(QStringLiteral("La clave \"%1\" de un registro del historial es %2, "
                                       "no un texto ni null")
                            .arg(QLatin1String(key), jsonKindName(value)));
    }
    // The colours are required: a record without them cannot be drawn as the service meant.
    for (const char* key : {"colre", "coldif"}) {
        // Only null or absent colours can still fail here, since other kinds were refused above;
        // an empty text passes.
        if (!json.value(QLatin1String(key)).isString())
            return fail(QStringLiteral("Un registro del historial no tiene el color \"%1\" como "
                                       "texto")
                            .arg(QLatin1String(key)));
    }
    auto text = [&json](const char* key) {
        QString value = json.value(QLatin1String(key)).toString();
        // Lengths count UTF-16 units. A text of 250 is cut to 199 and the ellipsis makes 200; if
        // unit 199 is the first half of a surrogate pair it goes too, leaving 199 in all.
        if (value.size() > kMaxHistoryTextLength) {
            value.truncate(kMaxHistoryTextLength - 1);
            if (value.back().isHighSurrogate())
                value.chop(1);
            value += QChar(0x2026);
        }
        return value;
    };
    Registro record;
    record.nombre = text("nombre");
    record.fecha = text("fecha");
    record.colre = text("colre").remove(QLatin1Char('#'));
    record.registro = text("registro");
    record.hora = text("hora");
    record.coldif = text("coldif").remove(QLatin1Char('#'));
    record.diferencia = text("diferencia");
    record.sucursal = text("sucursal");
    record.direccion = text("direccion");
    return record;
}

QColor Registro::kindColour() const {
    return serviceColor(colre, Qt::black);
}

QColor Registro::differenceColour() const {
    return serviceColor(coldif, Qt::black);
}

ServiceAnswer<HistoryAnswer> readHistory(const HttpResult& result) {
    const ServiceAnswer<ServiceText> text = readText(
        result,
        QStringLiteral("La respuesta del historial no se pudo leer con su juego de caracteres"),
        QStringLiteral("La consulta del historial falló: "));
    if (!text.ok())
        return text.failure();
    HistoryAnswer answer;
    // Settled before parsing, because a bare null is no list and would end as a failure below. An
    // empty list "[]" is different: noRecords stays false and listed is 0.
    if (text->body == QLatin1String("null")) {
        answer.noRecords = true;
        return answer;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return ServiceFailure::content(QStringLiteral("La respuesta del historial no es JSON: ") +
                                       parseError.errorString());
    if (!document.isArray())
        return ServiceFailure::content(
            QStringLiteral("La respuesta del historial no es una lista JSON"));
    const QJsonArray array = document.array();
    // Taken before the cap: a list of 250 gives listed 250 and 200 records, and a malformed
    // element after those 200 fails nothing.
    answer.listed = array.size();
    const qsizetype read = qMin(array.size(), kMaxHistoryRecords);
    answer.records.reserve(read);
    for (qsizetype i = 0; i < read; ++i) {
        // The number in the message counts from 0.
        if (!array.at(i).isObject())
            return ServiceFailure::content(
                QStringLiteral("El registro %1 del historial no es un objeto JSON").arg(i));
        QString error;
        const std::optional<Registro> record = Registro::fromJson(array.at(i).toObject(), &error);
        if (!record)
            return ServiceFailure::content(error);
        answer.records.append(*record);
    }
    return answer;
}
