#include "image_decoding.h"

#include <QBuffer>
#include <QImageReader>

namespace service_image {

Decoded decode(const QByteArray& bytes, int maxWidth) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {QImage(),
                QStringLiteral("La imagen no indica su tamaño: %1").arg(reader.errorString())};
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return {QImage(), QStringLiteral("La imagen mide %1 x %2 píxeles; el máximo es %3 x %3.")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(kMaxSide)};
    if (maxWidth > 0 && size.width() > maxWidth)
        reader.setScaledSize(
            QSize(maxWidth, qMax(1, int(qint64(size.height()) * maxWidth / size.width()))));
    QImage image = reader.read();
    if (image.isNull())
        return {QImage(),
                QStringLiteral("No se pudo decodificar la imagen: %1").arg(reader.errorString())};
    return {std::move(image), QString()};
}

} // namespace service_image
