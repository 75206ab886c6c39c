#pragma once

#include <array>
#include <QString>

struct RegistrationMode;

// How the four registration screens differ, beyond what their records carry
// (RegistrationMode): each mode's screen is one row of this table. The start steps follow from
// the mode's photo and location: the photo modes run inicio (after the position in the location
// modes), the location mode without photo runs getPermission, and a tap in the location modes
// asks for a fresh position, without waiting for it, as it goes on to foto (photo modes) or
// enviar_registro.
struct ScreenMode {
    // What the screen does when the application becomes active again.
    enum class OnResume { FetchPosition, WriteReturnLine, Nothing };
    // The background of the camera box (photo modes).
    enum class CameraBoxShade { LightGrey, White };

    const RegistrationMode& mode;
    QString route; // the screen's route name
    CameraBoxShade cameraBoxShade;
    OnResume onResume;
    bool permissionOnConsole; // getPermission writes the permission state it read

    // Room above the entry and exit buttons.
    int buttonsGap() const;

    static const ScreenMode& completo();
    static const ScreenMode& sinFoto();
    static const ScreenMode& sinUbicacion();
    static const ScreenMode& sinNada();
    static const std::array<const ScreenMode*, 4>& all();

    // The screen of `mode`; nullptr for none.
    static const ScreenMode* of(const RegistrationMode* mode);
};
