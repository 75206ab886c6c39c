#include "sinfoto.h"

SinFoto::SinFoto(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, ModoRegistro::sinFoto(), parent) {
    setObjectName(QStringLiteral("SinFoto"));
}
