#pragma once

#include "pantalla_registro.h"

// The registration screen of mode "4": neither photo nor location.
class SinNada : public PantallaRegistro {
    Q_OBJECT
public:
    explicit SinNada(AppContext& context, QWidget* parent = nullptr);
};
