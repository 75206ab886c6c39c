#include "completo.h"

Completo::Completo(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, RegistrationMode::completo(), parent) {
    setObjectName(QStringLiteral("Completo"));
}
