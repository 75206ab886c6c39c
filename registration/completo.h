#pragma once

#include "pantalla_registro.h"

// The registration screen of mode "1": photo and location.
class Completo : public PantallaRegistro {
    Q_OBJECT
public:
    explicit Completo(AppContext& context, QWidget* parent = nullptr);
};
