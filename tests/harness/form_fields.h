#pragma once

// Reads a form body as the service would: the fields in order of sending, names and values
// percent-decoded with "+" as a space.

#include "core/wire_format.h"

#include <QByteArray>
#include <QString>

inline FormFields parseForm(const QByteArray& body) {
    auto decode = [](QByteArray bytes) {
        bytes.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    };
    FormFields fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}
