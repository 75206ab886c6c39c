#pragma once

#include "registration_screen.h"

// The registration screen of mode "3": photo, no location.
class SinUbicacion : public RegistrationScreen {
    Q_OBJECT
public:
    explicit SinUbicacion(AppContext& context, QWidget* parent = nullptr);
};
