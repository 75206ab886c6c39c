#include "completo.h"

Completo::Completo(AppContext& context, QWidget* parent)
    : PantallaRegistro(context, ModoRegistro::completo(), parent) {
    setObjectName(QStringLiteral("Completo"));
}
