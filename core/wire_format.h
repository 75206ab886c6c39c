#pragma once

#include <optional>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The two byte formats of the web service that no library fixes for us: the form body of
// every POST and the decoding of every text answer.

// Form fields in the order in which they are sent.
using FormFields = QList<QPair<QString, QString>>;

// name=value pairs percent-encoded from UTF-8 as in a URL query, a space as "+", joined by "&",
// in the given order; empty values are sent.
QByteArray encodeForm(const FormFields& fields);

// Decodes a body by the charset its Content-Type names: UTF-8 strictly, ISO-8859-1 when none or
// an unsupported one is named. nullopt when the bytes cannot be decoded.
std::optional<QString> decodeText(const QByteArray& body, const QByteArray& contentType);
