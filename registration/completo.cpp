/*
 * Builds the registration screen with ScreenMode::completo() and names the object.
 */
#include "completo.h"

Completo::Completo(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, ScreenMode::completo(), parent) {
    setObjectName(QStringLiteral("Completo"));
}
