#pragma once

#include "core/platform/geolocation_service.h"
#include "core/session.h"
#include "ui/platform/camera_service.h"

#include <optional>
#include <QPointer>
#include <QString>

// The kind of record the employee is about to register: code "1" with "Entrada", code "2"
// with "Salida". Both halves always change together.
struct TipoRegistro {
    QString codigo;
    QString palabra;
};

// What a registration screen holds while it exists. Rebuilt from the preference store each
// time a screen is created; nothing of it is stored.
struct RegistrationState {
    bool cargando = true;     // on until mostrar_campos has applied the stored fields
    bool haySucursal = false; // a branch band is shown
    // The employee, the branch and its name, and the stored mode, whose code the record
    // sends back.
    Session session;
    std::optional<TipoRegistro> tipoRegistro;

    // Location modes.
    std::optional<GeoPosition> position; // the last position received
    bool ubicacionLista = false;         // on at the first position, never turned off
    // No position within the bound of the last check, or its request failed; cleared by the
    // next check.
    bool ubicacionNoDisponible = false;

    // Photo modes.
    std::optional<QString> camaraId;            // first camera listed by inicio
    QPointer<CameraController> macOSController; // controller of the camera the preview opened
    QString fotoRetenida;                       // path of the held photo; empty when none
    int capturas = 0; // raised at every capture, so that the box reads the file again
};
