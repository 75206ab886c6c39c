/*
 * Limits what a picture carries besides its pixels. A PNG goes through keptPngChunks, which checks
 * the framing and CRC of its chunks up to IEND and copies the listed ones. For JPEG, GIF and WebP,
 * metadataError rewrites nothing: it adds up the metadata found by the walks of picture_blocks.h
 * and compares the sum with kMaxMetadataBytes.
 */
#include "picture_metadata.h"

#include "picture_blocks.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace service_image {

namespace {
// The caller makes sure that four bytes stand at `at`. The uchar casts keep bytes from 0x80 up
// from being sign-extended.
quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
           quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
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
// header and between its scans.
qint64 jpegMetadata(const QByteArray& bytes) {
    qint64 total = 0;
    forEachJpegSegment(bytes, [&](uchar marker, qsizetype at, qsizetype length) {
        // The length field counts itself but not the two marker bytes, hence the 2. A segment cut
        // short counts only for what is there: in 100 bytes, at 90 with length 50, it adds 8.
        if ((marker >= 0xe0 && marker <= 0xef) || marker == 0xfe)
            total += std::min(length, bytes.size() - at - 2);
        return true;
    });
    return total;
}

// The comment and application extensions of a GIF.
qint64 gifMetadata(const QByteArray& bytes) {
    qint64 total = 0;
    forEachGifBlock(bytes, [&total](const GifBlock& block) {
        if (block.introducer == 0x21 && (block.label == 0xfe || block.label == 0xff))
            total += block.dataBytes;
    });
    return total;
}

// The EXIF, XMP and ICC chunks of a WebP.
qint64 webpMetadata(const QByteArray& bytes) {
    qint64 total = 0;
    forEachWebpChunk(bytes, [&](QByteArrayView type, qsizetype at, qint64 length) {
        // The 8 bytes are the chunk's type and length field, which `length` leaves out.
        if (type == "EXIF" || type == "XMP " || type == "ICCP")
            total += std::min(length, qint64(bytes.size() - at - 8));
    });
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
        // Length, type and CRC take 12 bytes even in an empty chunk. Input shorter than the
        // signature gives a negative difference and is refused here too, as is a PNG that ends
        // without IEND.
        if (png.size() - at < 12)
            return malformedPng(at);
        const quint32 length = bigEndian32(png, at);
        // Subtracting from the size, in 64 bits, keeps a huge length from overflowing the
        // comparison.
        if (length > 0x7fffffffu || qint64(length) > png.size() - at - 12)
            return malformedPng(at);
        // The CRC covers the type and the data but not the length field.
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
    // Bytes after IEND also call for the rebuilt copy, which stops at that chunk.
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
    // A format not named above, "png" included, has a total of 0 and passes.
    if (total <= kMaxMetadataBytes)
        return QString();
    return QStringLiteral("La imagen lleva %1 bytes de metadatos; el máximo es %2.")
        .arg(total)
        .arg(kMaxMetadataBytes);
}

} // namespace service_image
