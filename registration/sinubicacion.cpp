/*
 * Hands the shared screen the row with the white camera box.
 */
#include "sinubicacion.h"

SinUbicacion::SinUbicacion(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, ScreenMode::sinUbicacion(), parent) {
    setObjectName(QStringLiteral("SinUbicacion"));
}
