#pragma once

#include <array>
#include <cstddef>
#include <QLatin1String>
#include <QString>

// The registration modes, in the order of their rows in every table keyed by mode.
enum class ModeId { Completo, SinFoto, SinUbicacion, SinNada };
inline constexpr std::size_t kModeCount = 4;

// A registration mode: the stored "tipo_checador" that names one of the four registration
// screens, the screen's route, what its record carries and how it is sent. The records share one
// upload script; each mode is one row of the table below. How the screens are drawn (gaps,
// camera box, return to the foreground) is the registration screens' own table, keyed by the
// same ModeId (registration/screen_mode.h).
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
    ModeId id;
    QLatin1String code;  // "1" to "4", as "tipo_checador" holds it and value7 sends it back
    QLatin1String route; // the route name of the mode's registration screen
    bool photo;          // camera box, capture, and the photo in the record
    bool location;       // location notice, and the held position in the record

    // The record and its answer, beyond what the upload form fixes (Upload).
    QLatin1String noPosition; // value2 and value3 while no position has arrived (location modes)
    bool answerOnConsole;     // multipart: "Respuesta:" followed by the answer's text
    bool genericFailure;      // form: a failure other than the time-out shows "Http Connection
                              // Error" instead of its own description
    bool overlayOffOnAnswer;  // form: the loading overlay goes as soon as the answer is read

    constexpr Upload upload() const { return photo ? Upload::Multipart : Upload::Form; }

    static const RegistrationMode& of(ModeId id);
    static const RegistrationMode& completo() { return of(ModeId::Completo); }
    static const RegistrationMode& sinFoto() { return of(ModeId::SinFoto); }
    static const RegistrationMode& sinUbicacion() { return of(ModeId::SinUbicacion); }
    static const RegistrationMode& sinNada() { return of(ModeId::SinNada); }

    // The mode whose code is exactly `code`; nullptr for any other value ("", "5", " 1").
    static const RegistrationMode* forCode(const QString& code);
};

// The modes, one row each, in ModeId order.
inline constexpr std::array<RegistrationMode, kModeCount> kRegistrationModes{{
    {.id = ModeId::Completo,
     .code = QLatin1String("1"),
     .route = QLatin1String("/completo"),
     .photo = true,
     .location = true,
     .noPosition = QLatin1String(""),
     .answerOnConsole = true,
     .genericFailure = false,
     .overlayOffOnAnswer = false},
    {.id = ModeId::SinFoto,
     .code = QLatin1String("2"),
     .route = QLatin1String("/sinfoto"),
     .photo = false,
     .location = true,
     .noPosition = QLatin1String("null"),
     .answerOnConsole = false,
     .genericFailure = true,
     .overlayOffOnAnswer = true},
    {.id = ModeId::SinUbicacion,
     .code = QLatin1String("3"),
     .route = QLatin1String("/sinubicacion"),
     .photo = true,
     .location = false,
     .noPosition = QLatin1String(""),
     .answerOnConsole = false,
     .genericFailure = false,
     .overlayOffOnAnswer = false},
    {.id = ModeId::SinNada,
     .code = QLatin1String("4"),
     .route = QLatin1String("/sinnada"),
     .photo = false,
     .location = false,
     .noPosition = QLatin1String(""),
     .answerOnConsole = false,
     .genericFailure = false,
     .overlayOffOnAnswer = false},
}};

// Whether `table` holds one row per mode, each at its ModeId's place; `idOf` reads a row's mode.
template <typename Row, std::size_t N, typename IdOf>
constexpr bool coversEveryMode(const std::array<Row, N>& table, IdOf idOf) {
    if (N != kModeCount)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(idOf(table[i])) != i)
            return false;
    return true;
}
