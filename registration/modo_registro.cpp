/*
 * Builds the four rows of the mode table, one for each combination of photo and location, as
 * constant function-local statics. Each row is constructed on the first call of its function, once
 * even with several threads, and later calls return the same object, so a caller may keep the
 * reference while the program runs.
 */
#include "modo_registro.h"

const ModoRegistro& ModoRegistro::completo() {
    // Designated initializers must follow the order in which the struct declares its fields. A
    // field left out still compiles and becomes zero, false or, for alRegresar, BuscarUbicacion,
    // so a new field needs its value in all four rows.
    static const ModoRegistro modo{.codigo = QStringLiteral("1"),
                                   .foto = true,
                                   .ubicacion = true,
                                   .cajaCamara = QColor(0xFFE0E0E0),
                                   .espacioControles = 55,
                                   .alRegresar = AlRegresar::BuscarUbicacion,
                                   .permisoEnConsola = false,
                                   .respuestaEnConsola = true,
                                   .quitaCargaAlResponder = false,
                                   .falloGenerico = false};
    return modo;
}

const ModoRegistro& ModoRegistro::sinFoto() {
    // With no camera box to paint, cajaCamara is a default QColor, which is invalid rather than
    // black.
    static const ModoRegistro modo{.codigo = QStringLiteral("2"),
                                   .foto = false,
                                   .ubicacion = true,
                                   .cajaCamara = QColor(),
                                   .espacioControles = 80,
                                   .alRegresar = AlRegresar::BuscarUbicacion,
                                   .permisoEnConsola = true,
                                   .respuestaEnConsola = false,
                                   .quitaCargaAlResponder = true,
                                   .falloGenerico = true};
    return modo;
}

const ModoRegistro& ModoRegistro::sinUbicacion() {
    // This mode keeps no position that a return could refresh, hence Nada.
    static const ModoRegistro modo{.codigo = QStringLiteral("3"),
                                   .foto = true,
                                   .ubicacion = false,
                                   .cajaCamara = QColor(0xFFFFFFFF),
                                   .espacioControles = 55,
                                   .alRegresar = AlRegresar::Nada,
                                   .permisoEnConsola = false,
                                   .respuestaEnConsola = false,
                                   .quitaCargaAlResponder = false,
                                   .falloGenerico = false};
    return modo;
}

const ModoRegistro& ModoRegistro::sinNada() {
    // Both subir_registro flags are false here, unlike in sinFoto, although this mode has no photo
    // either.
    static const ModoRegistro modo{.codigo = QStringLiteral("4"),
                                   .foto = false,
                                   .ubicacion = false,
                                   .cajaCamara = QColor(),
                                   .espacioControles = 80,
                                   .alRegresar = AlRegresar::EscribirRegreso,
                                   .permisoEnConsola = false,
                                   .respuestaEnConsola = false,
                                   .quitaCargaAlResponder = false,
                                   .falloGenerico = false};
    return modo;
}
