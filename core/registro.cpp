#include "registro.h"

#include "core/diseno.h"

#include <QJsonValue>

namespace {
QString typeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("not a text");
    }
}

// A colour text that is empty or not hexadecimal is drawn black.
QColor recordColor(const QString& stored) {
    if (stored.isEmpty())
        return QColor(Qt::black);
    return colorFromText(QStringLiteral("0xff") + stored).value_or(QColor(Qt::black));
}
} // namespace

std::optional<Registro> Registro::fromJson(const QJsonObject& json, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<Registro> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    static const char* const readKeys[] = {"id",   "nombre", "fecha",      "colre",    "registro",
                                           "hora", "coldif", "diferencia", "sucursal", "direccion"};
    for (const char* key : readKeys) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isString() && !value.isNull() && !value.isUndefined())
            return fail(QStringLiteral("History record key \"%1\" holds %2, not a text or null")
                            .arg(QLatin1String(key), typeName(value)));
    }
    // The colours are required: a record without them cannot be drawn as the service meant.
    for (const char* key : {"colre", "coldif"}) {
        if (!json.value(QLatin1String(key)).isString())
            return fail(QStringLiteral("History record has no colour text under \"%1\"")
                            .arg(QLatin1String(key)));
    }
    auto text = [&json](const char* key) { return json.value(QLatin1String(key)).toString(); };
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

QColor Registro::colorRegistro() const {
    return recordColor(colre);
}

QColor Registro::colorDiferencia() const {
    return recordColor(coldif);
}
