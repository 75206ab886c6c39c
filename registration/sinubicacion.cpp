#include "sinubicacion.h"

SinUbicacion::SinUbicacion(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, ModoRegistro::sinUbicacion(), parent) {
    setObjectName(QStringLiteral("SinUbicacion"));
}
