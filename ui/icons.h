#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The app's monochrome icons (":/assets/icons/<name>.svg"), drawn in any colour, crisp at the
// screen's pixel ratio.
QPixmap tintedPixmap(const QString& name, const QColor& color, int size, qreal pixelRatio = 2.0);
QIcon tintedIcon(const QString& name, const QColor& color, int size = 24);
