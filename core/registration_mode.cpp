#include "registration_mode.h"

const RegistrationMode& RegistrationMode::completo() {
    static const RegistrationMode mode{.code = QStringLiteral("1"),
                                       .route = QStringLiteral("/completo"),
                                       .photo = true,
                                       .location = true,
                                       .cameraBoxShade = CameraBoxShade::LightGrey,
                                       .buttonsGap = 55,
                                       .onResume = OnResume::FetchPosition,
                                       .permissionOnConsole = false,
                                       .upload = Upload::Multipart,
                                       .noPosition = QString(),
                                       .timesOut = false,
                                       .answerOnConsole = true,
                                       .fileNameOnConsole = true,
                                       .statusOnConsole = false,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false,
                                       .startsAgainAfterAnswer = true,
                                       .cancelDropsPhoto = true,
                                       .messageClearsOverlay = false};
    return mode;
}

const RegistrationMode& RegistrationMode::sinFoto() {
    static const RegistrationMode mode{.code = QStringLiteral("2"),
                                       .route = QStringLiteral("/sinfoto"),
                                       .photo = false,
                                       .location = true,
                                       .cameraBoxShade = CameraBoxShade::LightGrey,
                                       .buttonsGap = 80,
                                       .onResume = OnResume::FetchPosition,
                                       .permissionOnConsole = true,
                                       .upload = Upload::Form,
                                       .noPosition = QStringLiteral("null"),
                                       .timesOut = true,
                                       .answerOnConsole = false,
                                       .fileNameOnConsole = false,
                                       .statusOnConsole = true,
                                       .genericFailure = true,
                                       .overlayOffOnAnswer = true,
                                       .startsAgainAfterAnswer = false,
                                       .cancelDropsPhoto = false,
                                       .messageClearsOverlay = true};
    return mode;
}

const RegistrationMode& RegistrationMode::sinUbicacion() {
    static const RegistrationMode mode{.code = QStringLiteral("3"),
                                       .route = QStringLiteral("/sinubicacion"),
                                       .photo = true,
                                       .location = false,
                                       .cameraBoxShade = CameraBoxShade::White,
                                       .buttonsGap = 55,
                                       .onResume = OnResume::Nothing,
                                       .permissionOnConsole = false,
                                       .upload = Upload::Multipart,
                                       .noPosition = QString(),
                                       .timesOut = false,
                                       .answerOnConsole = false,
                                       .fileNameOnConsole = true,
                                       .statusOnConsole = false,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false,
                                       .startsAgainAfterAnswer = true,
                                       .cancelDropsPhoto = true,
                                       .messageClearsOverlay = false};
    return mode;
}

const RegistrationMode& RegistrationMode::sinNada() {
    static const RegistrationMode mode{.code = QStringLiteral("4"),
                                       .route = QStringLiteral("/sinnada"),
                                       .photo = false,
                                       .location = false,
                                       .cameraBoxShade = CameraBoxShade::LightGrey,
                                       .buttonsGap = 80,
                                       .onResume = OnResume::WriteRegreso,
                                       .permissionOnConsole = false,
                                       .upload = Upload::Form,
                                       .noPosition = QString(),
                                       .timesOut = true,
                                       .answerOnConsole = false,
                                       .fileNameOnConsole = false,
                                       .statusOnConsole = true,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false,
                                       .startsAgainAfterAnswer = false,
                                       .cancelDropsPhoto = false,
                                       .messageClearsOverlay = true};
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
