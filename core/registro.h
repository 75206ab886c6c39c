#pragma once

#include "core/service_answer.h"

#include <optional>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

// One attendance record as the history answer lists it. The colours are kept as the service
// sent them, without "#".
struct Registro {
    QString nombre;
    QString fecha;
    QString colre;
    QString registro;
    QString hora;
    QString coldif;
    QString diferencia;
    QString sucursal;
    QString direccion;

    // Builds a record from one object of the answer. Every key it reads must hold a text or
    // null, and both colours must be present as texts; otherwise nullopt and, when given,
    // `error` says why. A shown value that is absent or null reads as "".
    static std::optional<Registro> fromJson(const QJsonObject& json, QString* error = nullptr);

    // The colour of the "Registro" and "Diferencia" values by the service's colour rule; a text
    // that is empty or not hexadecimal is drawn black.
    QColor kindColour() const;
    QColor differenceColour() const;
};

// The most records that one day's history reads and shows. A day holds a handful; a longer
// list is read up to here, and the screen says how many more the answer held.
inline constexpr qsizetype kMaxHistoryRecords = 200;
// The most characters of one text of a record that a card shows (a name, an address); a longer
// text is cut there and ends in "…", so that one record cannot hold the screen's layout up.
inline constexpr qsizetype kMaxHistoryTextLength = 200;

// The history answer of one day: the text "null" for a day without records, otherwise a JSON
// list of record objects. Read strictly: one record that does not read fails the whole answer.
// Only the first kMaxHistoryRecords elements are read; the ones after them are counted alone.
struct HistoryAnswer {
    bool noRecords = false;  // the answer was "null"
    QList<Registro> records; // at most kMaxHistoryRecords
    qsizetype listed = 0;    // how many elements the answer's list held
};

ServiceAnswer<HistoryAnswer> readHistory(const HttpResult& result);
