#include "sinfoto.h"

SinFoto::SinFoto(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, RegistrationMode::sinFoto(), parent) {
    setObjectName(QStringLiteral("SinFoto"));
}
