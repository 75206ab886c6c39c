#include "banda_titulo.h"

BandaTitulo::BandaTitulo(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("bandaTitulo"));
    setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("rregular"));
    font.setPixelSize(18);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 12, 0, 12);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(background));
    colours.setColor(QPalette::WindowText, QColor::fromRgba(foreground));
    setPalette(colours);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
