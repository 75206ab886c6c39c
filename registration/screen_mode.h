#pragma once

#include "core/registration_mode.h"

#include <array>

// How the four registration screens are drawn and what they do on a return to the foreground,
// beyond what their mode says (RegistrationMode: code, route, photo and location, the record):
// each mode's screen is one row of this table, keyed by the mode's ModeId. The start steps
// follow from the mode's photo and location: the photo modes run inicio (after the position in
// the location modes), the location mode without photo runs getPermission, and a tap in the
// location modes asks for a fresh position, without waiting for it, as it goes on to foto
// (photo modes) or enviar_registro.
struct ScreenMode {
    // What the screen does when the application becomes active again.
    enum class OnResume { FetchPosition, WriteReturnLine, Nothing };
    // The background of the camera box (photo modes).
    enum class CameraBoxShade { LightGrey, White };

    const RegistrationMode& mode;
    CameraBoxShade cameraBoxShade;
    OnResume onResume;
    bool permissionOnConsole; // getPermission writes the permission state it read

    // Room above the entry and exit buttons.
    int buttonsGap() const { return mode.photo ? 55 : 80; }

    static const ScreenMode& of(ModeId id);
    // The screen of `mode`; nullptr for none.
    static const ScreenMode* of(const RegistrationMode* mode);
    static const ScreenMode& completo() { return of(ModeId::Completo); }
    static const ScreenMode& sinFoto() { return of(ModeId::SinFoto); }
    static const ScreenMode& sinUbicacion() { return of(ModeId::SinUbicacion); }
    static const ScreenMode& sinNada() { return of(ModeId::SinNada); }
};

// The screens, one row each, in ModeId order.
inline constexpr std::array<ScreenMode, kModeCount> kScreenModes{{
    {.mode = kRegistrationModes[0],
     .cameraBoxShade = ScreenMode::CameraBoxShade::LightGrey,
     .onResume = ScreenMode::OnResume::FetchPosition,
     .permissionOnConsole = false},
    {.mode = kRegistrationModes[1],
     .cameraBoxShade = ScreenMode::CameraBoxShade::LightGrey,
     .onResume = ScreenMode::OnResume::FetchPosition,
     .permissionOnConsole = true},
    {.mode = kRegistrationModes[2],
     .cameraBoxShade = ScreenMode::CameraBoxShade::White,
     .onResume = ScreenMode::OnResume::Nothing,
     .permissionOnConsole = false},
    {.mode = kRegistrationModes[3],
     .cameraBoxShade = ScreenMode::CameraBoxShade::LightGrey,
     .onResume = ScreenMode::OnResume::WriteReturnLine,
     .permissionOnConsole = false},
}};
