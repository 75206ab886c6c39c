#include "completo.h"

Completo::Completo(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, RegistrationMode::completo(), parent) {
    setObjectName(QStringLiteral("Completo"));
}
