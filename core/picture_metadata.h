#pragma once

#include <QByteArray>
#include <QString>

// What a picture of the service carries besides its pixels, held before any decoder sees it. A
// PNG keeps only the chunks that draw it (header, palette, data, end, and its colour chunks:
// transparency, gamma, chromaticities, sRGB, a small ICC profile, pixel size); text, time and
// every other chunk are left out, so no decoder inflates a compressed text. The metadata of a
// JPEG (APPn segments and comments), a GIF (comment and application extensions) and a WebP
// (EXIF, XMP and ICC chunks) is held to a small total, and a picture over it is refused.
namespace service_image {

// The most a PNG's compressed ICC profile may take; a larger one is left out and the picture
// decoded without it.
inline constexpr qint64 kMaxIccProfileBytes = qint64(64) << 10;
// The most metadata a JPEG, GIF or WebP may carry, in bytes, all of it together.
inline constexpr qint64 kMaxMetadataBytes = qint64(256) << 10;

struct Kept {
    QByteArray bytes; // what goes to the decoder
    QString error;    // not empty: the picture is refused
    bool ok() const { return error.isEmpty(); }
};

// The PNG with only the chunks on the list, in their order, up to its end chunk. Refused: a
// chunk whose length runs past the bytes or whose CRC does not match, a first chunk that is not
// the header, no end chunk. When every chunk is kept, the bytes are the ones given.
Kept keptPngChunks(const QByteArray& png);

// Empty when the metadata of a picture in `format` ("jpeg", "gif", "webp") is within
// kMaxMetadataBytes, otherwise why it is refused.
QString metadataError(const QByteArray& bytes, const QByteArray& format);

} // namespace service_image
