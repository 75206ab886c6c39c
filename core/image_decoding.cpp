#include "image_decoding.h"

#include "decode_cost.h"
#include "picture_metadata.h"

#include <cmath>
#include <mutex>
#include <QBuffer>
#include <QImageReader>

namespace service_image {

QByteArray formatOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

void applyAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMiB); });
}

namespace {
// The scans of a JPEG: its start-of-scan markers. Inside a scan's data a 0xFF byte is followed by
// 0x00 or a restart marker, never by 0xDA, so every 0xFF 0xDA starts a scan.
qsizetype jpegScans(const QByteArray& bytes) {
    qsizetype scans = 0;
    for (qsizetype at = bytes.indexOf("\xff\xda"); at >= 0; at = bytes.indexOf("\xff\xda", at + 2))
        ++scans;
    return scans;
}
// The size a picture of `size` is decoded at: no wider than `maxWidth`, in no more than
// `maxPixels` (when either is over 0), its proportions kept, never enlarged.
QSize shownSize(QSize size, int maxWidth, qint64 maxPixels) {
    if (maxWidth > 0 && size.width() > maxWidth)
        size = QSize(maxWidth, qMax(1, int(qint64(size.height()) * maxWidth / size.width())));
    const qint64 pixels = qint64(size.width()) * size.height();
    if (maxPixels > 0 && pixels > maxPixels) {
        const double scale = std::sqrt(double(maxPixels) / double(pixels));
        // A side of one pixel cannot shrink: the other takes what is left.
        const qint64 width = qMax(1, int(size.width() * scale));
        const qint64 height = qMax(1, int(size.height() * scale));
        const int fitWidth = int(qBound(qint64(1), maxPixels / height, width));
        size = QSize(fitWidth, int(qBound(qint64(1), maxPixels / fitWidth, height)));
    }
    return size;
}

// Why a picture whose header gives `size` is not decoded at `shown`: a side over kMaxSide, a
// JPEG of too many scans, or a decoding that would take more than kMaxDecodeBytes, `copied`
// bytes held for the decoder included. Empty when it is decoded.
QString refusedBeforeDecoding(const QByteArray& bytes, const QByteArray& format, QSize size,
                              QSize shown, qint64 copied) {
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return QStringLiteral("La imagen mide %1 x %2 píxeles; el máximo es %3 x %3.")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxSide);
    const qsizetype scans = format == "jpeg" ? jpegScans(bytes) : 0;
    if (scans > kMaxJpegScans)
        return QStringLiteral("La imagen JPEG tiene %1 barridos; el máximo es %2.")
            .arg(scans)
            .arg(kMaxJpegScans);
    if (format == "webp" && !isBoundedWebp(bytes))
        return QStringLiteral("Solo se muestran imágenes WebP con pérdida, sin animación y con la "
                              "transparencia sin comprimir: decodificar las demás puede necesitar "
                              "cientos de MiB.");
    const qint64 cost = decodeCost(bytes, format, size, shown, scans);
    if (cost < 0)
        return QStringLiteral("El encabezado de la imagen no dice cuánta memoria necesita.");
    if (cost + copied > kMaxDecodeBytes)
        return QStringLiteral("Decodificar la imagen necesitaría %1 MiB; el máximo es %2 MiB.")
            .arg((cost + copied + (1 << 20) - 1) >> 20)
            .arg(kMaxDecodeBytes >> 20);
    return QString();
}
} // namespace

Decoded decode(const QByteArray& bytes, int maxWidth, qint64 maxPixels) {
    applyAllocationLimit();
    if (bytes.size() > kMaxBytes)
        return {QImage(), QStringLiteral("La imagen ocupa %1 bytes; el máximo es %2.")
                              .arg(bytes.size())
                              .arg(kMaxBytes)};
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return {QImage(), QStringLiteral("La imagen no es PNG, JPEG, GIF ni WebP.")};
    const Kept kept =
        format == "png" ? keptPngChunks(bytes) : Kept{bytes, metadataError(bytes, format)};
    if (!kept.ok())
        return {QImage(), kept.error};
    QBuffer buffer;
    buffer.setData(kept.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {QImage(),
                QStringLiteral("La imagen no indica su tamaño: %1").arg(reader.errorString())};
    // A GIF decodes to its logical screen, while the reader gives the first frame's size: a
    // 1 x 1 frame on a screen of 1 x 60000 would pass. The screen's size is in bytes 6 to 9.
    if (format == "gif" && bytes.size() >= 10) {
        auto word = [&bytes](int at) { return uchar(bytes[at]) | uchar(bytes[at + 1]) << 8; };
        size = size.expandedTo(QSize(word(6), word(8)));
    }
    const QSize shown = shownSize(size, maxWidth, maxPixels);
    // The PNG's kept chunks are a copy of their own when any was left out.
    const qint64 copied = kept.bytes.constData() == bytes.constData() ? 0 : kept.bytes.size();
    if (const QString refused = refusedBeforeDecoding(bytes, format, size, shown, copied);
        !refused.isEmpty())
        return {QImage(), refused};
    if (shown != size)
        reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull())
        return {QImage(),
                QStringLiteral("No se pudo decodificar la imagen: %1").arg(reader.errorString())};
    // Whatever a header claimed, nothing larger than the limits leaves here.
    if (image.width() > kMaxSide || image.height() > kMaxSide ||
        (maxWidth > 0 && image.width() > maxWidth) ||
        (maxPixels > 0 && qint64(image.width()) * image.height() > maxPixels))
        return {QImage(), QStringLiteral("La imagen decodificada mide %1 x %2 píxeles, más de lo "
                                         "que indica su encabezado.")
                              .arg(image.width())
                              .arg(image.height())};
    return {std::move(image), QString()};
}

} // namespace service_image
