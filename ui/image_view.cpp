#include "image_view.h"

#include "core/image_loader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

ImageView::ImageView(int width, int placeholderHeight, QWidget* parent)
    : QWidget(parent), m_width(width), m_placeholderHeight(placeholderHeight) {
    setFixedSize(sizeHint());
}

void ImageView::setResource(const QString& path) {
    m_source = path;
    // The app's own pictures are read by the decoder their suffix names. Left to detect the
    // format, the reader would first ask every image plug-in whether it claims the file, which
    // opens them all and the libraries they need (TIFF, WebP, MNG, colour management...) while
    // the first screen comes up.
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    setImage(reader.read());
}

void ImageView::setUrl(const QString& url, ImageLoader& loader) {
    m_source = url;
    setImage(QImage());
    // Decoded at twice the width shown, sharp on a high-density display and no larger.
    loader.load(QUrl(url), qMax(1, m_width) * 2, this, [this, url](QImage image) {
        if (m_source == url) // a later source wins
            setImage(image);
    });
}

void ImageView::setDesignImage(const QString& text, const QString& serviceDefault,
                               const QString& assetPath, ImageLoader& loader) {
    if (text.isEmpty() || text == serviceDefault) {
        if (m_source != assetPath)
            setResource(assetPath);
    } else if (m_source != text) {
        setUrl(text, loader);
    }
}

void ImageView::setDisplayWidth(int width) {
    m_width = width;
    setFixedSize(sizeHint());
    update();
}

void ImageView::setImage(const QImage& image) {
    m_image = image;
    setFixedSize(sizeHint());
    update();
    emit imageChanged();
}

QSize ImageView::sizeHint() const {
    if (m_image.isNull() || m_image.width() == 0)
        return {m_width, m_placeholderHeight};
    return {m_width, qMax(1, int(qint64(m_width) * m_image.height() / m_image.width()))};
}

void ImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}
