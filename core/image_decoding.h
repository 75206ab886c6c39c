#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures that the service names (the company's images, the employee's photo) are untrusted:
// their size is read from the header before anything is decoded, and they are decoded no
// larger than they are shown.
namespace service_image {

// The largest picture accepted, in pixels on each side, before scaling.
inline constexpr int kMaxSide = 4096;

struct Decoded {
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Decodes the bytes at most `maxWidth` pixels wide (keeping the proportions; never enlarged).
// A picture whose header gives no size or a side over kMaxSide is refused before decoding.
Decoded decode(const QByteArray& bytes, int maxWidth);

} // namespace service_image
