#pragma once

#include "core/service_answer.h"

#include <QString>

// The four texts of a notice, as the service gives them.
struct Notice {
    QString coltit;   // title text colour, "#RRGGBB"
    QString fondotit; // title band colour, "#RRGGBB"
    QString titulo;   // plain text
    QString mensaje;  // an HTML fragment
};

// The notice answer, read.
struct NoticeAnswer {
    enum class Outcome {
        Notice,   // "respuesta" is the text "1": show the notice
        NoNotice, // any other "respuesta", a number 1 included
    };
    Outcome outcome = Outcome::NoNotice;
    QString respuesta; // the value of "respuesta" as written to the console
    Notice notice;     // when outcome is Notice; a key absent or not text reads ""
};

// Decodes the body by its charset, reads it as a JSON object and looks at "respuesta". A
// request that failed, a body that does not decode, is not JSON or not an object is a failure.
ServiceAnswer<NoticeAnswer> readNoticeAnswer(const HttpResult& result);
