/*
 * Reads a single JSON value of any kind from bytes, and puts such a value, or the name of its
 * kind, into words for people. The functions share no state and can be called in any order; null
 * and an absent value come out alike in both texts.
 */
#include "json_text.h"

#include "coordinates.h"

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QJsonValue> parseJsonValue(const QByteArray& bytes, QString* error) {
    // The document parser takes only objects and lists at the top; a value alone is read as
    // the one element of a list around it.
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    wrapped += '[';
    wrapped += bytes;
    wrapped += ']';
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &parseError);
    // Bytes can parse and still not be one value: "1,2" becomes a list of two and empty bytes an
    // empty list. Those get the fixed description, as the parser has no error to tell.
    if (parseError.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1) {
        if (error) {
            *error = parseError.error != QJsonParseError::NoError
                         ? parseError.errorString()
                         : QStringLiteral("no es un único valor JSON");
        }
        return std::nullopt;
    }
    return document.array().at(0);
}

QString jsonPlainText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        // Only a text at the top loses its quotes: "a" reads a, while a list of it reads ["a"].
        return value.toString();
    case QJsonValue::Double: {
        // Below 1e15 a double holds whole numbers exactly, so the cast to qint64 loses nothing.
        // 2.0 reads "2" and -0.0 reads "0"; 1.5 and 1e15 go to shortestDecimal().
        const double number = value.toDouble();
        // Whole numbers read without a fraction, as the service writes them: 1 reads "1".
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return shortestDecimal(number);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QString jsonKindName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return QStringLiteral("un texto");
    case QJsonValue::Double:
        return QStringLiteral("un número");
    case QJsonValue::Bool:
        return QStringLiteral("un valor lógico");
    case QJsonValue::Object:
        return QStringLiteral("un objeto");
    case QJsonValue::Array:
        return QStringLiteral("una lista");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}
