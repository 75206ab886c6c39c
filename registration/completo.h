#pragma once

#include "registration_screen.h"

// The registration screen of mode "1": photo and location.
class Completo : public RegistrationScreen {
    Q_OBJECT
public:
    explicit Completo(AppContext& context, QWidget* parent = nullptr);
};
