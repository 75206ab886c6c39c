#pragma once

#include <array>
#include <QString>

// A registration mode: the stored "tipo_checador" that names one of the four registration
// screens, and what its record carries and how it is sent. The records share one upload script;
// each mode is one row of this table. How the screens differ (route, drawing, start steps) is
// the registration screens' own table (registration/screen_mode.h).
struct RegistrationMode {
    // How the record reaches subir_media.php: with a photo, always as multipart.
    enum class Upload {
        // subir_imagen: a multipart body with the photo as "file", sent without a time-out; an
        // answer with a status outside 200-299 is a failure. After the answer the photo's file
        // name goes to the console, and a successful one starts the screen again (inicio, image
        // cache emptied, photo file deleted, held photo dropped); "Cancelar" drops the photo.
        Multipart,
        // subir_registro: a form post that ends with "Connection Timeout" after the client's
        // time-out; the status is not examined, "Response status: " and "Response body: " go
        // to the console, and the body is the answer. The message removes a loading overlay as
        // it opens, and one still shown 250 ms after its "Aceptar".
        Form,
    };
    QString code;  // "1" to "4", as "tipo_checador" holds it and value7 sends it back
    bool photo;    // camera box, capture, and the photo in the record
    bool location; // location notice, and the held position in the record

    // The record and its answer, beyond what the upload form fixes (Upload).
    QString noPosition;      // value2 and value3 while no position has arrived (location modes)
    bool answerOnConsole;    // multipart: "Respuesta:" followed by the answer's text
    bool genericFailure;     // form: a failure other than the time-out shows "Http Connection
                             // Error" instead of its own description
    bool overlayOffOnAnswer; // form: the loading overlay goes as soon as the answer is read

    Upload upload() const { return photo ? Upload::Multipart : Upload::Form; }

    static const RegistrationMode& completo();
    static const RegistrationMode& sinFoto();
    static const RegistrationMode& sinUbicacion();
    static const RegistrationMode& sinNada();
    static const std::array<const RegistrationMode*, 4>& all();

    // The mode whose code is exactly `code`; nullptr for any other value ("", "5", " 1").
    static const RegistrationMode* forCode(const QString& code);
};
