#pragma once

#include "core/service_client.h"

#include <optional>
#include <QHash>
#include <QString>
#include <QStringList>

// The profile answer: a JSON object whose eleven keys all hold texts.
struct ProfileAnswer {
    bool ok = false;
    QHash<QString, QString> values; // the eleven keys, when ok
    // The decoded body once it has read as JSON: it goes to the console, even when a key then
    // turns out to be missing.
    std::optional<QString> text;
    QString error; // why the answer could not be read
};

// The keys of the profile answer, in the order in which they are taken over.
extern const QStringList kProfileKeys;

ProfileAnswer readProfile(const HttpResult& result);
