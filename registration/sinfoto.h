#pragma once

#include "registration_screen.h"

// The registration screen of mode "2": location, no photo.
class SinFoto : public RegistrationScreen {
    Q_OBJECT
public:
    explicit SinFoto(AppContext& context, QWidget* parent = nullptr);
};
