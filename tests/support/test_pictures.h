#pragma once

// Pictures the tests serve as the company's images or a notice's: made with Qt's own encoders,
// or written byte by byte where a header must say something the encoders never write. Header
// only: the tests that include it link QtGui themselves.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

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

} // namespace test_pictures
