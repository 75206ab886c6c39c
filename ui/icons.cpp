#include "icons.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap tintedPixmap(const QString& name, const QColor& color, int size, qreal pixelRatio) {
    const int pixels = qRound(size * pixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QIcon tintedIcon(const QString& name, const QColor& color, int size) {
    QIcon icon;
    icon.addPixmap(tintedPixmap(name, color, size, 1.0));
    icon.addPixmap(tintedPixmap(name, color, size, 2.0));
    return icon;
}
