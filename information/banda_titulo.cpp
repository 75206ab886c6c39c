/*
 * Sets up a label as a title band that takes the width it is given, its look fixed at
 * construction.
 */
#include "banda_titulo.h"

#include "ui/theme.h"

BandaTitulo::BandaTitulo(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("bandaTitulo"));
    setTextFormat(Qt::PlainText);
    setFont(theme::regularFont(18));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 12, 0, 12);
    // Without this the Window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::bandGrey);
    colours.setColor(QPalette::WindowText, theme::darkBlue);
    setPalette(colours);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
