#pragma once

#include <functional>
#include <QByteArray>
#include <QByteArrayView>

// The blocks of a JPEG, a GIF and a WebP, walked as their decoders walk them, for the checks made
// before decoding (the metadata's budget, the memory a decoding takes). Each walk stops at the
// end of the bytes, at what its decoder would not read on from, or when the visitor says so.
namespace service_image {

// A JPEG's segments and markers from its start: `at` is the 0xFF of the marker, `length` the
// segment's length field (0 for a marker without one). Fill bytes, stuffed bytes and restart
// markers inside a scan's data are skipped, and so is what the decoder would skip as garbage.
// The walk ends at the end-of-picture marker or when `visit` answers false.
using JpegVisitor = std::function<bool(uchar marker, qsizetype at, qsizetype length)>;
void forEachJpegSegment(const QByteArray& bytes, const JpegVisitor& visit);

// A GIF's blocks from the logical screen to the trailer. `introducer` is 0x21 (an extension,
// with its `label`) or 0x2c (a picture, label 0); `at` is the introducer's place; `dataBytes`
// the bytes of its sub-blocks within the bytes.
struct GifBlock {
    uchar introducer = 0;
    uchar label = 0;
    qsizetype at = 0;
    qint64 dataBytes = 0;
};
void forEachGifBlock(const QByteArray& bytes, const std::function<void(const GifBlock&)>& visit);

// A WebP's chunks after its RIFF header: `at` is the chunk's type, `length` what its header
// says (which may run past the bytes).
using WebpVisitor = std::function<void(QByteArrayView type, qsizetype at, qint64 length)>;
void forEachWebpChunk(const QByteArray& bytes, const WebpVisitor& visit);

} // namespace service_image
