#include "photo.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

namespace photo {

LoadedImage loadImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        QString error = reader.errorString();
        if (error.isEmpty())
            error = QStringLiteral("No se pudo decodificar la imagen.");
        return {QImage(), error};
    }
    return {std::move(image), QString()};
}

int scaledHeight(int width, int height) {
    // The division first: 1552 * (400.0 / 1552) is 399.99999999999994, which truncates to 399.
    return static_cast<int>(double(height) * (double(kMaxWidth) / double(width)));
}

QImage _resizeImage(const QImage& image, int height) {
    if (height <= 0 || image.isNull())
        return QImage();
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage canvas(kMaxWidth, height, format);
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // The default paint: no smoothing filter, so every target pixel takes one source pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(0, 0, kMaxWidth, height), image, QRectF(image.rect()));
    painter.end();
    return canvas;
}

QByteArray encodePng(const QImage& image) {
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Lossless whatever the level; a fast deflate level encodes a 400-wide photo about four
    // times faster than the library's default for a file about a tenth larger.
    writer.setQuality(kPngQuality);
    if (!writer.write(image))
        return {};
    return bytes;
}

SavedPhoto saveUiImageAsFile(const QImage& image, const QString& folderPath) {
    QImage picture = image;
    if (picture.width() > kMaxWidth)
        picture = _resizeImage(picture, scaledHeight(picture.width(), picture.height()));

    const QByteArray png = encodePng(picture);
    if (png.isEmpty())
        return {QString(), kEncodeError};

    if (folderPath.isEmpty())
        return {QString(), kNoFolderError};

    // A file of its own for each capture, under a name nobody else can take, readable by the
    // user alone (0600 whatever the umask): the clean-up of one capture can never remove
    // another's photo. Nobody knows the path before it is returned, so nobody reads a
    // half-written file. Nothing asks the disk to flush: the file only has to outlive the upload.
    QTemporaryFile file(folderPath + QLatin1Char('/') + kFileTemplate);
    if (!file.open())
        return {QString(), file.fileTemplate() + QStringLiteral(": ") + file.errorString()};
    const QString path = file.fileName();
    if (file.write(png) != png.size() || !file.flush())
        return {QString(), path + QStringLiteral(": ") + file.errorString()};
    file.close();
    file.setAutoRemove(false);
    return {path, QString()};
}

} // namespace photo
