#pragma once

#include "registration_screen.h"

// The registration screen of mode "4": neither photo nor location.
class SinNada : public RegistrationScreen {
    Q_OBJECT
public:
    explicit SinNada(AppContext& context, QWidget* parent = nullptr);
};
