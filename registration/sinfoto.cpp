#include "sinfoto.h"

SinFoto::SinFoto(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, RegistrationMode::sinFoto(), parent) {
    setObjectName(QStringLiteral("SinFoto"));
}
