#pragma once

#include "pantalla_registro.h"

// The registration screen of mode "2": location, no photo.
class SinFoto : public PantallaRegistro {
    Q_OBJECT
public:
    explicit SinFoto(AppContext& context, QWidget* parent = nullptr);
};
