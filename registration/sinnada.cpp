/*
 * Hands the shared screen the row that writes a line on a return to the foreground.
 */
#include "sinnada.h"

SinNada::SinNada(AppContext& context, QWidget* parent)
    : RegistrationScreen(context, ScreenMode::sinNada(), parent) {
    setObjectName(QStringLiteral("SinNada"));
}
