#include "decode_cost.h"

#include "picture_blocks.h"

#include <algorithm>
#include <optional>
#include <QtEndian>

namespace service_image {

namespace {
constexpr qint64 kArgbBytes = 4;

qint64 pixels(QSize size) {
    return qint64(size.width()) * size.height();
}

// Whether a PNG has a transparency chunk, which comes before its data; its chunks' lengths have
// been checked against its bytes.
bool pngHasTransparency(const QByteArray& png) {
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const QByteArrayView type(png.constData() + at + 4, 4);
        if (type == "tRNS")
            return true;
        if (type == "IDAT")
            return false;
        at += 12 + qint64(qFromBigEndian<quint32>(png.constData() + at));
    }
    return false;
}

// A PNG's header chunk: its bit depth at byte 24, its colour type at 25, interlacing at 28. Qt
// reads an 8-bit colour picture without interlacing straight into the size shown; any other is
// read whole (grey and palette pictures one byte a pixel, 16-bit ones as 64-bit colour, grey
// ones without transparency in two bytes) and then converted to the scaler's 32 or 64 bits and
// scaled.
qint64 pngCost(const QByteArray& png, QSize size, QSize shown) {
    if (png.size() < 33)
        return -1;
    const int depth = uchar(png[24]);
    const int colour = uchar(png[25]);
    const bool interlaced = png[28] != 0;
    const bool scaled = shown != size;
    const qint64 whole = pixels(size);
    const qint64 rows = qint64(size.width()) * 16;
    const bool grey = colour == 0 || colour == 3;
    if ((depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) ||
        (colour != 0 && colour != 2 && colour != 3 && colour != 4 && colour != 6))
        return -1;
    if (depth == 16) {
        if (!scaled)
            return whole * (colour == 0 && !pngHasTransparency(png) ? 2 : 8) + rows;
        return whole * 16 + pixels(shown) * 8 + rows;
    }
    if (!scaled)
        return whole * (grey ? 1 : kArgbBytes) + rows;
    if (grey)
        return whole * 6 + pixels(shown) * kArgbBytes + rows;
    return (interlaced ? whole * 2 * kArgbBytes : 0) + pixels(shown) * kArgbBytes + rows;
}

struct JpegFrame {
    uchar marker = 0;
    QSize size;
    qint64 coefficientBytes = 0; // the coefficients of every component, two bytes a sample
    int components = 0;
    int firstScanComponents = 0; // the components the first scan carries; 0 without a scan
};

bool isStartOfFrame(uchar marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The coefficients of the components of the start-of-frame segment at `at`, as libjpeg keeps
// them: in blocks of 8 x 8, each component's rounded up to its sampling factors.
bool readJpegComponents(const QByteArray& bytes, qsizetype at, JpegFrame& frame) {
    const qsizetype count = at + 9 < bytes.size() ? uchar(bytes[at + 9]) : 0;
    if (count < 1 || count > 4 || at + 10 + count * 3 > bytes.size())
        return false;
    frame.components = int(count);
    int maxH = 1;
    int maxV = 1;
    for (qsizetype c = 0; c < count; ++c) {
        const uchar sampling = uchar(bytes[at + 11 + c * 3]);
        maxH = std::max(maxH, sampling >> 4);
        maxV = std::max(maxV, sampling & 15);
    }
    const auto blocks = [](qint64 side, int factor, int most) {
        const qint64 inBlocks = (side * factor + most * 8 - 1) / (most * 8);
        return (inBlocks + factor - 1) / factor * factor;
    };
    for (qsizetype c = 0; c < count; ++c) {
        const uchar sampling = uchar(bytes[at + 11 + c * 3]);
        const int h = sampling >> 4;
        const int v = sampling & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return false;
        frame.coefficientBytes +=
            blocks(frame.size.width(), h, maxH) * blocks(frame.size.height(), v, maxV) * 64 * 2;
    }
    return true;
}

// A JPEG's frame: the first start-of-frame segment, before the first scan, and the number of
// components of that scan (its header's byte 4).
std::optional<JpegFrame> jpegFrame(const QByteArray& bytes) {
    std::optional<JpegFrame> frame;
    bool readable = false;
    forEachJpegSegment(bytes, [&](uchar marker, qsizetype at, qsizetype) {
        if (marker == 0xda) {
            if (frame && at + 4 < bytes.size())
                frame->firstScanComponents = uchar(bytes[at + 4]);
            return false;
        }
        if (frame || !isStartOfFrame(marker))
            return true;
        JpegFrame found{marker, QSize(), 0, 0, 0};
        if (at + 9 <= bytes.size())
            found.size = QSize(qFromBigEndian<quint16>(bytes.constData() + at + 7),
                               qFromBigEndian<quint16>(bytes.constData() + at + 5));
        readable = readJpegComponents(bytes, at, found);
        frame = found;
        return true;
    });
    if (!readable)
        return std::nullopt;
    return frame;
}

// libjpeg decodes a baseline JPEG a few rows at a time only when its one scan carries every
// component of the frame; any other (progressive, of several scans, or whose scan leaves a
// component for later) keeps the coefficients of the whole picture. Qt has libjpeg decode a scaled
// picture at 1/2, 1/4 or 1/8 of its size, the largest of them no smaller than the size shown, and
// scales that.
qint64 jpegCost(const QByteArray& bytes, QSize size, QSize shown, qsizetype scans) {
    const std::optional<JpegFrame> frame = jpegFrame(bytes);
    if (!frame || frame->size.isEmpty())
        return -1;
    const bool rowByRow = (frame->marker == 0xc0 || frame->marker == 0xc1) && scans == 1 &&
                          frame->firstScanComponents == frame->components;
    int denominator = 1;
    if (shown != size) {
        const int ratio = std::min(size.width() / shown.width(), size.height() / shown.height());
        denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    }
    const QSize decoded((size.width() + denominator - 1) / denominator,
                        (size.height() + denominator - 1) / denominator);
    return (rowByRow ? 0 : frame->coefficientBytes) + pixels(decoded) * kArgbBytes +
           (shown != size ? pixels(shown) * kArgbBytes : 0);
}

// Qt decodes a GIF on its logical screen, and keeps the part of the screen under a frame that
// is to be restored (disposal 3) in a picture of its own, as large as the largest such frame.
qint64 gifCost(const QByteArray& bytes, QSize size, QSize shown) {
    qint64 restored = 0;
    int disposal = 0;
    forEachGifBlock(bytes, [&](const GifBlock& block) {
        if (block.introducer == 0x21 && block.label == 0xf9 && block.at + 3 < bytes.size()) {
            disposal = (uchar(bytes[block.at + 3]) >> 2) & 7;
        } else if (block.introducer == 0x2c) {
            // Only "none", "leave in place" and "restore to the background" keep nothing.
            if (disposal > 2) {
                const int width = qFromLittleEndian<quint16>(bytes.constData() + block.at + 5);
                const int height = qFromLittleEndian<quint16>(bytes.constData() + block.at + 7);
                restored = std::max(restored, qint64(std::min(width, size.width())) *
                                                  std::min(height, size.height()));
            }
            disposal = 0;
        }
    });
    return (pixels(size) + restored) * kArgbBytes +
           (shown != size ? pixels(shown) * kArgbBytes : 0);
}

// Qt's WebP decoder reads the whole file and decodes the whole picture, then scales it. An
// alpha channel takes a byte a pixel, and the lossy decoder keeps a few rows of macroblocks.
qint64 webpCost(const QByteArray& bytes, QSize size, QSize shown) {
    if (!isBoundedWebp(bytes))
        return -1;
    bool alpha = false;
    forEachWebpChunk(
        bytes, [&](QByteArrayView type, qsizetype, qint64) { alpha = alpha || type == "ALPH"; });
    const qint64 whole = pixels(size);
    return bytes.size() + whole * kArgbBytes + qint64(size.width()) * 256 + (alpha ? whole : 0) +
           (shown != size ? pixels(shown) * kArgbBytes : 0);
}
} // namespace

bool isBoundedWebp(const QByteArray& bytes) {
    int pictures = 0;
    bool bounded = true;
    bool first = true;
    forEachWebpChunk(bytes, [&](QByteArrayView type, qsizetype at, qint64 length) {
        // The first byte of a VP8X chunk holds its flags (2: animated); the first of an ALPH
        // chunk its compression in the low two bits (0: none).
        const int flags = length > 0 && at + 8 < bytes.size() ? uchar(bytes[at + 8]) : -1;
        if (type == "VP8 ")
            ++pictures;
        else if (type == "VP8X")
            bounded = bounded && first && flags >= 0 && (flags & 2) == 0;
        else if (type == "ALPH")
            bounded = bounded && flags >= 0 && (flags & 3) == 0;
        else if (type != "ICCP" && type != "EXIF" && type != "XMP ")
            bounded = false;
        first = false;
    });
    return bounded && pictures == 1;
}

qint64 decodeCost(const QByteArray& bytes, const QByteArray& format, QSize size, QSize shown,
                  qsizetype jpegScans) {
    if (size.isEmpty() || shown.isEmpty())
        return -1;
    if (format == "png")
        return pngCost(bytes, size, shown);
    if (format == "jpeg")
        return jpegCost(bytes, size, shown, jpegScans);
    if (format == "gif")
        return gifCost(bytes, size, shown);
    if (format == "webp")
        return webpCost(bytes, size, shown);
    return -1;
}

} // namespace service_image
