#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// The app's monochrome icons (":/assets/icons/<name>.svg"), drawn in any colour, crisp at the
// screen's pixel ratio.

// The icon's shape at `pixels` × `pixels`, black on transparent: the drawing kept for that size
// (":/assets/icons/<name>@<pixels>px.png", which tools/draw_assets writes from the SVG) where
// there is one, otherwise the SVG drawn at that size. Null for an icon that does not exist.
QImage iconMask(const QString& name, int pixels);
QPixmap tintedPixmap(const QString& name, const QColor& color, int size, qreal pixelRatio = 2.0);
QIcon tintedIcon(const QString& name, const QColor& color, int size = 24);
