#include "picture_blocks.h"

#include <QtEndian>

namespace service_image {

void forEachJpegSegment(const QByteArray& bytes, const JpegVisitor& visit) {
    const qsizetype size = bytes.size();
    qsizetype at = 2;
    while ((at = bytes.indexOf('\xff', at)) >= 0 && at + 1 < size) {
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xff) {
            ++at; // a fill byte
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2; // a stuffed byte, or a marker without a length
            continue;
        }
        if (marker == 0xd9 || at + 3 >= size)
            return;
        const qsizetype length = uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]);
        if (!visit(marker, at, length))
            return;
        at += 2 + length;
    }
}

namespace {
// The size of a GIF colour table whose flags are `packed`.
qsizetype gifColourTable(uchar packed) {
    return (packed & 0x80) ? qsizetype(3) << ((packed & 7) + 1) : 0;
}
} // namespace

void forEachGifBlock(const QByteArray& bytes, const std::function<void(const GifBlock&)>& visit) {
    const qsizetype size = bytes.size();
    if (size < 13)
        return;
    qsizetype at = 13 + gifColourTable(uchar(bytes[10]));
    while (at + 1 < size) {
        GifBlock block{uchar(bytes[at]), 0, at, 0};
        if (block.introducer == 0x21) {
            block.label = uchar(bytes[at + 1]);
            at += 2;
        } else if (block.introducer == 0x2c && at + 10 < size) {
            at += 10 + gifColourTable(uchar(bytes[at + 9])) + 1; // and the LZW code size
        } else {
            return; // the trailer, or what no decoder reads on from
        }
        for (qsizetype length = 0; at < size && (length = uchar(bytes[at])) != 0;) {
            block.dataBytes += std::min(length, size - at - 1);
            at += 1 + length;
        }
        ++at; // the terminating empty sub-block
        visit(block);
    }
}

void forEachWebpChunk(const QByteArray& bytes, const WebpVisitor& visit) {
    const qsizetype size = bytes.size();
    for (qsizetype at = 12; at + 8 <= size;) {
        const qint64 length = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        visit(QByteArrayView(bytes.constData() + at, 4), at, length);
        at += 8 + length + (length & 1);
    }
}

} // namespace service_image
