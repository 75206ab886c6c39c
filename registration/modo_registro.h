#pragma once

#include <QColor>
#include <QString>

// What one registration mode does differently from the others. The four screens share one
// design; each passes its own row of this table.
struct ModoRegistro {
    // What the screen does when the application becomes active again.
    enum class AlRegresar { BuscarUbicacion, EscribirRegreso, Nada };

    QString codigo;       // "1" to "4", as "tipo_checador" holds it
    bool foto;            // camera box, capture and photo in the record
    bool ubicacion;       // location notice, position in the record
    QColor cajaCamara;    // background of the camera box (photo modes)
    int espacioControles; // gap above the entry and exit buttons
    AlRegresar alRegresar;
    bool permisoEnConsola; // writes the permission state to the console

    // How a record's answer is handled (the photo modes upload with subir_imagen, the others
    // post a form with subir_registro).
    bool respuestaEnConsola;    // subir_imagen writes "Respuesta:" and the answer's text
    bool quitaCargaAlResponder; // subir_registro removes the overlay as soon as it is answered
    bool falloGenerico;         // subir_registro shows "Http Connection Error" for any failure
                                // but a time-out, instead of the failure's own description

    static const ModoRegistro& completo();
    static const ModoRegistro& sinFoto();
    static const ModoRegistro& sinUbicacion();
    static const ModoRegistro& sinNada();
};
