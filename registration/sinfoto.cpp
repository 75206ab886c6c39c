/*
 * Hands the shared screen the row that writes the permission state to the console.
 */
#include "sinfoto.h"

SinFoto::SinFoto(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, ScreenMode::sinFoto(), parent) {
    setObjectName(QStringLiteral("SinFoto"));
}
