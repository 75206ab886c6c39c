#include "picture_metadata.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace service_image {

namespace {
quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
           quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
}

quint32 littleEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(uchar(bytes[at])) | quint32(uchar(bytes[at + 1])) << 8 |
           quint32(uchar(bytes[at + 2])) << 16 | quint32(uchar(bytes[at + 3])) << 24;
}

// The chunks that draw a PNG: the critical ones and the colour chunks. An ICC profile only when
// it is small.
bool keptPngChunk(QByteArrayView type, quint32 length) {
    static constexpr std::array<const char*, 9> kKept = {"IHDR", "PLTE", "IDAT", "IEND", "tRNS",
                                                         "gAMA", "cHRM", "sRGB", "pHYs"};
    if (type == "iCCP")
        return length <= kMaxIccProfileBytes;
    return std::any_of(kKept.begin(), kKept.end(),
                       [type](const char* name) { return type == QByteArrayView(name); });
}

bool isChunkType(QByteArrayView type) {
    return std::all_of(type.begin(), type.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

Kept malformedPng(qsizetype at) {
    return {QByteArray(),
            QStringLiteral("La imagen PNG está mal formada (fragmento en el byte %1).").arg(at)};
}

// The APPn segments and comments of a JPEG, wherever they stand: between the segments of its
// header and between its scans. Inside a scan's data a 0xFF byte is followed by 0x00 or a
// restart marker; what the decoder would skip as garbage is skipped here too.
qint64 jpegMetadata(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    qint64 total = 0;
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
            break;
        const qsizetype length = uchar(bytes[at + 2]) << 8 | uchar(bytes[at + 3]);
        if ((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe)
            total += std::min(length, size - at - 2);
        at += 2 + length;
    }
    return total;
}

// The size of a GIF colour table whose flags are `packed`.
qsizetype gifColourTable(uchar packed) {
    return (packed & 0x80) ? qsizetype(3) << ((packed & 7) + 1) : 0;
}

// The comment and application extensions of a GIF: its blocks walked from the logical screen
// to the trailer, each one's sub-blocks summed when it is one of the two.
qint64 gifMetadata(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    if (size < 13)
        return 0;
    qint64 total = 0;
    qsizetype at = 13 + gifColourTable(uchar(bytes[10]));
    while (at + 1 < size) {
        const uchar block = uchar(bytes[at]);
        bool metadata = false;
        if (block == 0x21) {
            const uchar label = uchar(bytes[at + 1]);
            metadata = label == 0xfe || label == 0xff;
            at += 2;
        } else if (block == 0x2c && at + 10 < size) {
            at += 10 + gifColourTable(uchar(bytes[at + 9])) + 1; // and the LZW code size
        } else {
            break; // the trailer, or what no decoder reads on from
        }
        for (qsizetype length = 0; at < size && (length = uchar(bytes[at])) != 0;) {
            if (metadata)
                total += std::min(length, size - at - 1);
            at += 1 + length;
        }
        ++at; // the terminating empty sub-block
    }
    return total;
}

// The EXIF, XMP and ICC chunks of a WebP.
qint64 webpMetadata(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    qint64 total = 0;
    for (qsizetype at = 12; at + 8 <= size;) {
        const QByteArrayView type(bytes.constData() + at, 4);
        const qint64 length = littleEndian32(bytes, at + 4);
        if (type == "EXIF" || type == "XMP " || type == "ICCP")
            total += std::min(length, qint64(size - at - 8));
        at += 8 + length + (length & 1);
    }
    return total;
}
} // namespace

Kept keptPngChunks(const QByteArray& png) {
    QByteArray kept;
    kept.reserve(png.size());
    kept.append(png.left(8)); // the signature
    bool droppedAny = false;
    qsizetype at = 8;
    for (bool end = false; !end;) {
        if (png.size() - at < 12)
            return malformedPng(at);
        const quint32 length = bigEndian32(png, at);
        if (length > 0x7fffffffu || qint64(length) > png.size() - at - 12)
            return malformedPng(at);
        const QByteArrayView typeAndData(png.constData() + at + 4, qsizetype(length) + 4);
        const QByteArrayView type = typeAndData.first(4);
        const auto crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size())));
        if (!isChunkType(type) || crc != bigEndian32(png, at + 8 + length) ||
            (at == 8 && type != "IHDR"))
            return malformedPng(at);
        const qsizetype next = at + 12 + length;
        if (keptPngChunk(type, length))
            kept.append(png.constData() + at, next - at);
        else
            droppedAny = true;
        end = type == "IEND";
        at = next;
    }
    if (!droppedAny && at == png.size())
        return {png, QString()};
    return {kept, QString()};
}

QString metadataError(const QByteArray& bytes, const QByteArray& format) {
    qint64 total = 0;
    if (format == "jpeg")
        total = jpegMetadata(bytes);
    else if (format == "gif")
        total = gifMetadata(bytes);
    else if (format == "webp")
        total = webpMetadata(bytes);
    if (total <= kMaxMetadataBytes)
        return QString();
    return QStringLiteral("La imagen lleva %1 bytes de metadatos; el máximo es %2.")
        .arg(total)
        .arg(kMaxMetadataBytes);
}

} // namespace service_image
