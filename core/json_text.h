#pragma once

#include <optional>
#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Reads any JSON value from the bytes, a lone number, text, true, false or null included.
// nullopt, with the parser's description in *error, when the bytes are not one JSON value.
std::optional<QJsonValue> parseJsonValue(const QByteArray& bytes, QString* error = nullptr);

// A JSON value written as plain text: a text as itself, a whole number without a fraction
// ("1"), other numbers in their shortest form, true, false and null as those words, an object
// or a list re-encoded compactly. An absent value (QJsonValue::Undefined) reads "null".
QString jsonPlainText(const QJsonValue& value);

// What kind of JSON value this is, in Spanish words for failure descriptions ("una lista",
// "un número", "un texto", "null", "un valor lógico", "un objeto").
QString jsonKindName(const QJsonValue& value);
