#include "sinubicacion.h"

SinUbicacion::SinUbicacion(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, RegistrationMode::sinUbicacion(), parent) {
    setObjectName(QStringLiteral("SinUbicacion"));
}
