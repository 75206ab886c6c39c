#include "sinnada.h"

SinNada::SinNada(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, RegistrationMode::sinNada(), parent) {
    setObjectName(QStringLiteral("SinNada"));
}
