#pragma once

#include "core/service_client.h"

#include <QString>

// The four texts of a notice, as the service gives them.
struct Aviso {
    QString coltit;   // title text colour, "#RRGGBB"
    QString fondotit; // title band colour, "#RRGGBB"
    QString titulo;   // plain text
    QString mensaje;  // an HTML fragment
};

// The notice answer, read.
struct RespuestaAviso {
    enum class Resultado {
        Aviso,         // "respuesta" is the text "1": show the notice
        SinAviso,      // any other "respuesta", a number 1 included
        TiempoAgotado, // no complete answer within the time-out
        Fallo,         // no connection, broken, undecodable, not JSON, not an object
    };
    Resultado resultado = Resultado::Fallo;
    QString respuesta; // the value of "respuesta" as written to the console
    Aviso aviso;       // when resultado is Aviso; a key absent or not text reads ""
    QString error;     // the failure's description
};

// Decodes the body by its charset, reads it as a JSON object and looks at "respuesta".
RespuestaAviso leerRespuestaAviso(const HttpResult& result);
