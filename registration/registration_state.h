#pragma once

#include "core/platform/geolocation_service.h"
#include "core/session.h"
#include "ui/platform/camera_service.h"

#include <optional>
#include <QPointer>
#include <QString>

// The kind of record the employee is about to register: code "1" with "Entrada", code "2"
// with "Salida". Both halves always change together.
struct RecordKind {
    QString code;
    QString word;
};

// What a registration screen holds while it exists. Rebuilt from the preference store each
// time a screen is created; nothing of it is stored.
struct RegistrationState {
    bool loading = true;    // on until mostrar_campos has applied the stored fields
    bool hasBranch = false; // a branch band is shown
    // The employee, the branch and its name, and the stored mode, whose code the record
    // sends back.
    Session session;
    std::optional<RecordKind> recordKind;

    // Location modes.
    std::optional<GeoPosition> position; // the last position received
    bool hasPosition = false;            // on at the first position, never turned off
    // No position within the bound of the last check, or its request failed; cleared by the
    // next check.
    bool positionUnavailable = false;

    // Photo modes.
    std::optional<QString> cameraId;            // first camera listed by inicio
    QPointer<CameraController> macOSController; // controller of the camera the preview opened
    QString heldPhoto;                          // path of the held photo; empty when none
    int captures = 0; // raised at every capture, so that the box reads the file again
};
