#include "sinnada.h"

SinNada::SinNada(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, ModoRegistro::sinNada(), parent) {
    setObjectName(QStringLiteral("SinNada"));
}
