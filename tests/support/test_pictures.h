#pragma once

// Pictures the tests serve as the company's images or a notice's: made with Qt's own encoders,
// or written byte by byte where a header must say something the encoders never write. Header
// only: the tests that include it link QtGui and zlib themselves.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QtEndian>
#include <zlib.h>

namespace test_pictures {

// A picture of `size` in one colour, in `format` ("PNG", "JPEG", "WEBP", ...).
inline QByteArray encoded(const QSize& size, const char* format, const QColor& colour = Qt::red) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A GIF of one 1 x 1 frame on a logical screen of the given size, which it decodes to; the
// screen's size is in bytes 6 to 9.
inline QByteArray gif(int width, int height) {
    QByteArray bytes = QByteArray::fromHex("47494638396101000100800000ff000000000021f904"
                                           "01000000002c00000000010001000002024401003b");
    bytes[6] = char(width & 0xff);
    bytes[7] = char(width >> 8);
    bytes[8] = char(height & 0xff);
    bytes[9] = char(height >> 8);
    return bytes;
}

// A picture of `size` in two colours as Qt's encoder of `format` writes it with these options.
inline QByteArray written(const QSize& size, const char* format, bool progressive,
                          int quality = -1) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    for (int y = 0; y < size.height(); y += 2)
        picture.setPixel(y % size.width(), y, qRgb(250, 200, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(quality);
    writer.write(picture);
    return bytes;
}

// One PNG chunk: length, type, data and CRC.
inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += type + data;
    const QByteArray typeAndData = chunk.mid(4);
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                               uInt(typeAndData.size()))),
                 crc.data());
    return chunk + crc;
}

// Pictures within the side limit whose decoding takes far more memory than the picture shown.

// A black PNG of `size` with `depth` bits a sample and PNG's `colourType` (0 grey, 2 colour,
// 4 grey and alpha, 6 colour and alpha), interlaced (Adam7) or not. Qt reads a 16-bit, grey or
// interlaced one whole and converts it before scaling it.
inline QByteArray png(const QSize& size, int depth, int colourType, bool interlaced = false) {
    QByteArray header(13, '\0');
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = char(interlaced ? 1 : 0);
    const int samples = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    const auto rowsOf = [&size, samples, depth](int x, int y, int xStep, int yStep) {
        const qint64 columns = (size.width() - x + xStep - 1) / xStep;
        const qint64 rows = (size.height() - y + yStep - 1) / yStep;
        return columns > 0 && rows > 0 ? rows * (1 + (columns * samples * depth + 7) / 8) : 0;
    };
    // All zeros, a filter byte before each row; interlaced, in Adam7's seven passes.
    const qint64 bytes = interlaced ? rowsOf(0, 0, 8, 8) + rowsOf(4, 0, 8, 8) + rowsOf(0, 4, 4, 8) +
                                          rowsOf(2, 0, 4, 4) + rowsOf(0, 2, 2, 4) +
                                          rowsOf(1, 0, 2, 2) + rowsOf(0, 1, 1, 2)
                                    : rowsOf(0, 0, 1, 1);
    const QByteArray rows(bytes, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(rows, 9).mid(4)) + pngChunk("IEND", QByteArray());
}

// A GIF of `frames` frames that each cover the whole logical screen of `size`, each disposed of
// by `disposal` (1 leave in place, 3 restore what was there before: Qt keeps a second picture
// for that).
inline QByteArray animatedGif(const QSize& size, int frames, int disposal) {
    QByteArray bytes("GIF89a");
    const auto word = [&bytes](int value) {
        bytes += char(value & 0xff);
        bytes += char(value >> 8);
    };
    word(size.width());
    word(size.height());
    bytes += QByteArray::fromHex("800000000000ffffff"); // a colour table of black and white
    for (int frame = 0; frame < frames; ++frame) {
        bytes += QByteArray::fromHex("21f904") + char(disposal << 2) +
                 QByteArray::fromHex("0a000000"); // 0.1 s a frame
        bytes += char(0x2c);
        word(0);
        word(0);
        word(size.width());
        word(size.height());
        // No colour table of its own; LZW codes of 3 bits: a clear code and the end, which leave
        // the frame in the first colour.
        bytes += QByteArray::fromHex("0002012c00");
    }
    return bytes + char(0x3b);
}

// A progressive JPEG whose colour is sampled as finely as its brightness (Qt's encoder halves
// the colour both ways): its header says so, and libjpeg allocates its coefficients by the
// header, two bytes a sample.
inline QByteArray fullColourProgressiveJpeg(const QSize& size) {
    QByteArray bytes = written(size, "jpeg", true);
    const qsizetype frame = bytes.indexOf("\xff\xc2");
    bytes[frame + 11] = char(0x11); // the brightness's sampling: 2 x 2 before
    return bytes;
}

// A baseline JPEG of `size` whose frame has `components` components sampled alike and whose one
// scan carries the first `inScan` of them. Its tables give every block the shortest codes (a
// zero DC difference, then the end of the block), so its few bytes of zeros, and the zeros
// libjpeg puts in for the rest, decode as a grey picture. libjpeg keeps the coefficients of the
// whole picture when the scan leaves a component for later.
inline QByteArray baselineJpeg(const QSize& size, int components, int inScan) {
    const auto segment = [](uchar marker, const QByteArray& payload) {
        QByteArray bytes = QByteArray(1, char(0xff)) + char(marker) + QByteArray(2, '\0') + payload;
        qToBigEndian(quint16(payload.size() + 2), bytes.data() + 2);
        return bytes;
    };
    QByteArray frame(6, '\0');
    frame[0] = char(8);
    qToBigEndian(quint16(size.height()), frame.data() + 1);
    qToBigEndian(quint16(size.width()), frame.data() + 3);
    frame[5] = char(components);
    QByteArray scan(1, char(inScan));
    for (int c = 1; c <= components; ++c) {
        frame += QByteArray(1, char(c)) + char(0x11) + char(0);
        if (c <= inScan)
            scan += QByteArray(1, char(c)) + char(0);
    }
    const QByteArray oneCode = QByteArray(1, char(1)) + QByteArray(15, '\0') + char(0);
    return QByteArray("\xff\xd8", 2) + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, 1)) +
           segment(0xc0, frame) + segment(0xc4, char(0x00) + oneCode) +
           segment(0xc4, char(0x10) + oneCode) +
           segment(0xda, scan + QByteArray::fromHex("003f00")) + QByteArray(16, '\0') +
           QByteArray("\xff\xd9", 2);
}

// A WebP of `chunks` (type, length and data each, padded to an even length).
inline QByteArray webpOf(const QByteArray& chunks) {
    QByteArray bytes = "RIFF" + QByteArray(4, '\0') + "WEBP" + chunks;
    qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    return bytes;
}

inline QByteArray webpChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray chunk = type + QByteArray(4, '\0') + data;
    qToLittleEndian(quint32(data.size()), chunk.data() + 4);
    return data.size() % 2 ? chunk + '\0' : chunk;
}

// A lossy WebP of `size`, half see-through, as Qt's encoder writes it (its alpha compressed
// losslessly), or with its alpha stored as it is.
inline QByteArray lossyWebpWithAlpha(const QSize& size, bool compressedAlpha) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 40, 0, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(80);
    writer.write(picture);
    if (compressedAlpha)
        return bytes;
    QByteArray chunks;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const qsizetype length = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const QByteArray type = bytes.mid(at, 4);
        chunks += type == "ALPH"
                      ? webpChunk(type, '\0' + QByteArray(size.width() * size.height(), char(128)))
                      : bytes.mid(at, 8 + length + (length & 1));
        at += 8 + length + (length & 1);
    }
    return webpOf(chunks);
}

// An animated WebP of one frame of `size`: Qt's lossy picture of that size in an animation.
inline QByteArray animatedWebp(const QSize& size) {
    const auto sides = [&size](QByteArray data, int at) {
        qToLittleEndian(quint32(size.width() - 1), data.data() + at);
        qToLittleEndian(quint32(size.height() - 1), data.data() + at + 3);
        return data;
    };
    QByteArray header(10, '\0');
    header[0] = char(2); // animated
    QByteArray frame(16, '\0');
    frame[12] = char(100); // 0.1 s
    return webpOf(webpChunk("VP8X", sides(header, 4).left(10)) +
                  webpChunk("ANIM", QByteArray(6, '\0')) +
                  webpChunk("ANMF", sides(frame, 6).left(16) + encoded(size, "WEBP").mid(12)));
}

} // namespace test_pictures
