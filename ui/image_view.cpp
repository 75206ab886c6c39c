#include "image_view.h"

#include "core/image_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace {
// The app's own pictures are read by the decoder their suffix names. Left to detect the format,
// the reader would first ask every image plug-in whether it claims the file, which opens them
// all and the libraries they need (TIFF, WebP, MNG, colour management...) while the first
// screen comes up.
void openByName(QImageReader& reader, const QString& path) {
    reader.setFileName(path);
    reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
}

// The app's own pictures are stored at the size they are shown, which costs no scaling when
// painted, and at twice that ("name@2x.png") for high-density screens where there is one.
QString fileForScreen(const QString& path, qreal pixelRatio) {
    if (pixelRatio <= 1)
        return path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return path;
    const QString doubled = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    return QFile::exists(doubled) ? doubled : path;
}
} // namespace

ImageView::ImageView(int width, int placeholderHeight, QWidget* parent)
    : QWidget(parent), m_width(width), m_placeholderHeight(placeholderHeight) {
    setFixedSize(sizeHint());
}

void ImageView::setResource(const QString& path) {
    m_source = path;
    m_pending = fileForScreen(path, devicePixelRatioF());
    // Only the header is read here, for the size; the pixels when they are first needed.
    QImageReader reader;
    openByName(reader, m_pending);
    m_pendingSize = reader.size();
    m_image = QImage();
    setFixedSize(sizeHint());
    update();
    emit imageChanged();
}

void ImageView::decodePending() const {
    if (m_pending.isEmpty())
        return;
    QImageReader reader;
    openByName(reader, m_pending);
    m_pending.clear();
    m_image = reader.read();
}

const QImage& ImageView::image() const {
    decodePending();
    return m_image;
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
    m_pending.clear();
    m_image = image;
    setFixedSize(sizeHint());
    update();
    emit imageChanged();
}

QSize ImageView::sizeHint() const {
    if (!m_pending.isEmpty() && m_pendingSize.width() > 0 && m_pendingSize.height() > 0)
        return {m_width,
                qMax(1, int(qint64(m_width) * m_pendingSize.height() / m_pendingSize.width()))};
    if (m_image.isNull() || m_image.width() == 0)
        return {m_width, m_placeholderHeight};
    return {m_width, qMax(1, int(qint64(m_width) * m_image.height() / m_image.width()))};
}

void ImageView::paintEvent(QPaintEvent*) {
    if (!m_pending.isEmpty()) {
        decodePending();
        // A picture whose pixels do not match its header takes the size they have.
        if (sizeHint() != size())
            setFixedSize(sizeHint());
    }
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_image);
}
