/*
 * Sets up a centred, wrapping label that takes the full width, and keeps both its colours in the
 * palette so that they can be replaced later.
 */
#include "title_band.h"

#include "theme.h"

TitleBand::TitleBand(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("titleBand"));
    setTextFormat(Qt::PlainText);
    setFont(theme::regularFont(18));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(0, 12, 0, 12);
    // Without this the Window colour from setColors would not be painted.
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWordWrap(true);
    setColors(theme::bandGrey, theme::darkBlue);
}

void TitleBand::setColors(const QColor& background, const QColor& foreground) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, foreground);
    setPalette(colours);
}
