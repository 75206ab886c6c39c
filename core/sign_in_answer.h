#pragma once

#include <QString>
#include <QStringList>

// The answer of the sign-in: fields separated by "##". Field 0 is "1" when the service accepts
// the employee, otherwise the message for the employee. An accepted answer carries the
// employee's identifier and the company design in fields 1 to 7, the registration mode in field
// 8, "1" in field 9 for an employee of several branches, and in field 10 the branch: its
// identifier, or the branch list with entries ending in "---".
struct RespuestaIngreso {
    enum class Resultado {
        Aceptado,
        Rechazado,   // field 0 is not "1": `mensaje` is field 0
        Incompleto,  // accepted, but fewer than eleven fields: nothing may be stored
        Desmesurado, // a branch list longer than the app accepts: nothing may be stored
    };
    Resultado resultado = Resultado::Rechazado;
    QString mensaje;    // what the employee is shown when not Aceptado
    QStringList campos; // fields 1 to 7: usuario, cfondo, cboton, ctxtboton, ciconos,
                        // imglogin, imglogo
    QString modo;       // field 8
    bool variasSucursales = false;
    QString sucursal;       // field 10, when the employee has one branch
    QStringList sucursales; // field 10 split at "---", when several

    bool aceptado() const { return resultado == Resultado::Aceptado; }
};

// A successful answer carries at least the fields 0 to 10.
inline constexpr int kCamposIngreso = 11;
// The most branch entries a list may hold: one card each, so a list must stay usable.
inline constexpr int kMaxSucursales = 500;
inline const QString kRespuestaIncompleta =
    QStringLiteral("La respuesta del servicio está incompleta.");

RespuestaIngreso leerRespuestaIngreso(const QString& answer);

// A branch entry of the list, "nombre**modo**id".
struct Sucursal {
    QString nombre;
    QString modo;
    QString id;
    bool completa = false; // all three segments were given
};

// The entries shown: "Ninguna**1**" followed by the received entries without the text after
// their last "---".
QStringList prepararEntradas(const QStringList& recibidas);
// The first three segments of an entry; missing segments read as "".
Sucursal separarSucursal(const QString& entrada);
