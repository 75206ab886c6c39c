#include "registration_mode.h"

const RegistrationMode& RegistrationMode::completo() {
    static const RegistrationMode mode{.code = QStringLiteral("1"),
                                       .route = QStringLiteral("/completo"),
                                       .photo = true,
                                       .location = true,
                                       .cameraBoxShade = CameraBoxShade::LightGrey,
                                       .onResume = OnResume::FetchPosition,
                                       .permissionOnConsole = false,
                                       .noPosition = QString(),
                                       .answerOnConsole = true,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false};
    return mode;
}

const RegistrationMode& RegistrationMode::sinFoto() {
    static const RegistrationMode mode{.code = QStringLiteral("2"),
                                       .route = QStringLiteral("/sinfoto"),
                                       .photo = false,
                                       .location = true,
                                       .cameraBoxShade = CameraBoxShade::LightGrey,
                                       .onResume = OnResume::FetchPosition,
                                       .permissionOnConsole = true,
                                       .noPosition = QStringLiteral("null"),
                                       .answerOnConsole = false,
                                       .genericFailure = true,
                                       .overlayOffOnAnswer = true};
    return mode;
}

const RegistrationMode& RegistrationMode::sinUbicacion() {
    static const RegistrationMode mode{.code = QStringLiteral("3"),
                                       .route = QStringLiteral("/sinubicacion"),
                                       .photo = true,
                                       .location = false,
                                       .cameraBoxShade = CameraBoxShade::White,
                                       .onResume = OnResume::Nothing,
                                       .permissionOnConsole = false,
                                       .noPosition = QString(),
                                       .answerOnConsole = false,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false};
    return mode;
}

const RegistrationMode& RegistrationMode::sinNada() {
    static const RegistrationMode mode{.code = QStringLiteral("4"),
                                       .route = QStringLiteral("/sinnada"),
                                       .photo = false,
                                       .location = false,
                                       .cameraBoxShade = CameraBoxShade::LightGrey,
                                       .onResume = OnResume::WriteRegreso,
                                       .permissionOnConsole = false,
                                       .noPosition = QString(),
                                       .answerOnConsole = false,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false};
    return mode;
}

const std::array<const RegistrationMode*, 4>& RegistrationMode::all() {
    static const std::array<const RegistrationMode*, 4> modes{&completo(), &sinFoto(),
                                                              &sinUbicacion(), &sinNada()};
    return modes;
}

const RegistrationMode* RegistrationMode::forCode(const QString& code) {
    for (const RegistrationMode* mode : all())
        if (mode->code == code)
            return mode;
    return nullptr;
}
