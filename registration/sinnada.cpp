#include "sinnada.h"

SinNada::SinNada(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, RegistrationMode::sinNada(), parent) {
    setObjectName(QStringLiteral("SinNada"));
}
