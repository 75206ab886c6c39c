#include "icons.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>

QImage iconMask(const QString& name, int pixels) {
    // The login form's icons are kept drawn at the sizes it shows them, so that the form comes
    // up without the SVG renderer; every other icon is drawn from its SVG by Qt's SVG image
    // plug-in, which is opened on the first such icon.
    // The format is named and not guessed, so that reading a drawing opens no image plug-in.
    const QString drawn = QStringLiteral(":/assets/icons/%1@%2px.png").arg(name).arg(pixels);
    const bool kept = QFile::exists(drawn);
    QImageReader reader(kept ? drawn : QStringLiteral(":/assets/icons/%1.svg").arg(name),
                        kept ? "png" : "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(QSize(pixels, pixels));
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QPixmap tintedPixmap(const QString& name, const QColor& color, int size, qreal pixelRatio) {
    const int pixels = qRound(size * pixelRatio);
    QImage image = iconMask(name, pixels);
    if (image.isNull()) {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

namespace {
// Icons already drawn, by name, colour and size: more than the app shows in one session.
constexpr int kKeptIcons = 32;

// Dropped with the application, while its pixmaps may still be freed.
QCache<QString, QIcon>& keptIcons() {
    static QCache<QString, QIcon>* kept = nullptr;
    if (!kept) {
        kept = new QCache<QString, QIcon>(kKeptIcons);
        qAddPostRoutine([] {
            delete kept;
            kept = nullptr;
        });
    }
    return *kept;
}
} // namespace

// The same drawing is handed out as the same icon. A style draws an icon through Qt's pixmap
// cache under a key of the icon's own pictures, so a fresh icon for every bar or screen that
// shows one would leave an entry there each time, until that cache's 10 MiB were full.
QIcon tintedIcon(const QString& name, const QColor& color, int size) {
    const QString key = QStringLiteral("%1 %2 %3").arg(name, color.name(QColor::HexArgb)).arg(size);
    if (const QIcon* kept = keptIcons().object(key))
        return *kept;
    QIcon icon;
    icon.addPixmap(tintedPixmap(name, color, size, 1.0));
    icon.addPixmap(tintedPixmap(name, color, size, 2.0));
    keptIcons().insert(key, new QIcon(icon));
    return icon;
}
