#include "sinubicacion.h"

SinUbicacion::SinUbicacion(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, RegistrationMode::sinUbicacion(), parent) {
    setObjectName(QStringLiteral("SinUbicacion"));
}
