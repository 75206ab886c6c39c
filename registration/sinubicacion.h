#pragma once

#include "pantalla_registro.h"

// The registration screen of mode "3": photo, no location.
class SinUbicacion : public PantallaRegistro {
    Q_OBJECT
public:
    explicit SinUbicacion(AppContext& context, QWidget* parent = nullptr);
};
