#pragma once

#include <QByteArray>
#include <QSize>

// What decoding a picture of the service takes at its peak, read from its header before any
// decoder runs. The image reader's allocation limit counts the decoded picture alone; a decoding
// takes more on the way: libjpeg's coefficients of a progressive or multi-scan JPEG, or of one
// whose scan leaves a component for later (two bytes a sample), a 16-bit or grey PNG read whole
// and converted before it is scaled, the picture a GIF restores under a frame, the copy of its
// file and the alpha channel that libwebp keeps. The estimate adds them to the picture decoded
// and the copy scaled to the size shown, as Qt's decoders of PNG, JPEG, GIF and WebP make them.
namespace service_image {

// The most a decoding may take at its peak, in bytes.
inline constexpr qint64 kMaxDecodeBytes = qint64(64) << 20;

// Whether libwebp decodes the WebP `bytes` in memory its header bounds: a still lossy picture, a
// VP8 chunk alone or after a VP8X header, with its alpha, if any, stored uncompressed. The
// lossless decoder (a VP8L picture, or the compressed alpha of a lossy one) builds tables for as
// many groups of prefix codes as the picture names, which no header bounds, and an animation's
// frames carry pictures of their own.
bool isBoundedWebp(const QByteArray& bytes);

// The bytes that decoding `bytes` (a picture in `format`, "png", "jpeg", "gif" or "webp", whose
// header gives `size`) at `shown` takes at its peak, besides the bytes themselves; -1 when its
// header does not say enough for an estimate. `jpegScans` is the number of scans of a JPEG.
qint64 decodeCost(const QByteArray& bytes, const QByteArray& format, QSize size, QSize shown,
                  qsizetype jpegScans);

} // namespace service_image
