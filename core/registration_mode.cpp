#include "registration_mode.h"

const RegistrationMode& RegistrationMode::completo() {
    static const RegistrationMode mode{.code = QStringLiteral("1"),
                                       .photo = true,
                                       .location = true,
                                       .noPosition = QString(),
                                       .answerOnConsole = true,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false};
    return mode;
}

const RegistrationMode& RegistrationMode::sinFoto() {
    static const RegistrationMode mode{.code = QStringLiteral("2"),
                                       .photo = false,
                                       .location = true,
                                       .noPosition = QStringLiteral("null"),
                                       .answerOnConsole = false,
                                       .genericFailure = true,
                                       .overlayOffOnAnswer = true};
    return mode;
}

const RegistrationMode& RegistrationMode::sinUbicacion() {
    static const RegistrationMode mode{.code = QStringLiteral("3"),
                                       .photo = true,
                                       .location = false,
                                       .noPosition = QString(),
                                       .answerOnConsole = false,
                                       .genericFailure = false,
                                       .overlayOffOnAnswer = false};
    return mode;
}

const RegistrationMode& RegistrationMode::sinNada() {
    static const RegistrationMode mode{.code = QStringLiteral("4"),
                                       .photo = false,
                                       .location = false,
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
