#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures that the service names (the company's images, the pictures of a notice) are
// untrusted: only PNG, JPEG, GIF and WebP are decoded, each by its own decoder chosen from the
// bytes' signature (never by what Qt's plug-ins guess, so an SVG or any other format is refused
// whatever its name or content type says); the size is read from the header and checked before
// anything is decoded; and they are decoded no larger than they are shown. A plain function of
// its arguments: it runs on a worker thread.
namespace service_image {

// The largest picture accepted, in pixels on each side, before scaling.
inline constexpr int kMaxSide = 4096;
// The largest picture accepted, in bytes: the service client's limit for images.
inline constexpr qint64 kMaxBytes = qint64(8) << 20;
// What one decoder may allocate, in MiB: a picture of kMaxSide × kMaxSide at 32 bits a pixel.
inline constexpr int kAllocationLimitMiB = 64;
// The most scans a JPEG may have. Each scan of a progressive JPEG passes over the whole picture
// again (about a millisecond at the largest size here), and empty ones cost a few bytes each;
// encoders write about ten.
inline constexpr int kMaxJpegScans = 100;

struct Decoded {
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The decoder for the bytes' signature: "png", "jpeg", "gif" or "webp"; empty for anything else.
QByteArray formatOf(const QByteArray& bytes);

// Sets kAllocationLimitMiB as the limit of every image reader in the process, once; decode()
// calls it too, so that no picture of the service is decoded without it.
void applyAllocationLimit();

// Decodes the bytes at most `maxWidth` pixels wide and, when `maxPixels` is over 0, in at most
// that many pixels (keeping the proportions; never enlarged). Refused before decoding: more than
// kMaxBytes, a format not in the list, a header that gives no size or a side over kMaxSide, a
// JPEG of more than kMaxJpegScans scans, a malformed PNG or metadata over its budget, a WebP that
// is not a still lossy picture with its alpha, if any, uncompressed, a decoding that would take
// more than kMaxDecodeBytes at its peak (decode_cost.h); a PNG reaches its decoder with its
// allow-listed chunks alone (picture_metadata.h).
Decoded decode(const QByteArray& bytes, int maxWidth, qint64 maxPixels = 0);

} // namespace service_image
