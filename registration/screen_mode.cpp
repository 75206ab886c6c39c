#include "screen_mode.h"

#include "core/registration_mode.h"

int ScreenMode::buttonsGap() const {
    return mode.photo ? 55 : 80;
}

const ScreenMode& ScreenMode::completo() {
    static const ScreenMode screen{.mode = RegistrationMode::completo(),
                                   .route = QStringLiteral("/completo"),
                                   .cameraBoxShade = CameraBoxShade::LightGrey,
                                   .onResume = OnResume::FetchPosition,
                                   .permissionOnConsole = false};
    return screen;
}

const ScreenMode& ScreenMode::sinFoto() {
    static const ScreenMode screen{.mode = RegistrationMode::sinFoto(),
                                   .route = QStringLiteral("/sinfoto"),
                                   .cameraBoxShade = CameraBoxShade::LightGrey,
                                   .onResume = OnResume::FetchPosition,
                                   .permissionOnConsole = true};
    return screen;
}

const ScreenMode& ScreenMode::sinUbicacion() {
    static const ScreenMode screen{.mode = RegistrationMode::sinUbicacion(),
                                   .route = QStringLiteral("/sinubicacion"),
                                   .cameraBoxShade = CameraBoxShade::White,
                                   .onResume = OnResume::Nothing,
                                   .permissionOnConsole = false};
    return screen;
}

const ScreenMode& ScreenMode::sinNada() {
    static const ScreenMode screen{.mode = RegistrationMode::sinNada(),
                                   .route = QStringLiteral("/sinnada"),
                                   .cameraBoxShade = CameraBoxShade::LightGrey,
                                   .onResume = OnResume::WriteReturnLine,
                                   .permissionOnConsole = false};
    return screen;
}

const std::array<const ScreenMode*, 4>& ScreenMode::all() {
    static const std::array<const ScreenMode*, 4> screens{&completo(), &sinFoto(), &sinUbicacion(),
                                                          &sinNada()};
    return screens;
}

const ScreenMode* ScreenMode::of(const RegistrationMode* mode) {
    for (const ScreenMode* screen : all())
        if (&screen->mode == mode)
            return screen;
    return nullptr;
}
