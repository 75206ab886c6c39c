#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Preparation of the photo that goes with a record: decoding the camera's bytes, scaling down
// to at most 400 pixels wide without smoothing, and writing it as a file of its own in the
// temporary folder. Plain functions of their arguments, free of widgets and of the event loop, so
// that they can run on any thread.
namespace photo {

inline constexpr int kMaxWidth = 400;
// Qt's PNG quality, mapped to a deflate level: 70 gives level 2.
inline constexpr int kPngQuality = 70;
// The photo's file name on the wire, whatever the file's own name.
inline const QString kFileName = QStringLiteral("captura.png");
// The photo file of one capture: QTemporaryFile puts a unique part in place of the X's.
inline const QString kFileTemplate = QStringLiteral("captura-XXXXXX.png");
// The error of the app's own when the PNG encoder gives nothing, as text.
inline const QString kEncodeError = QStringLiteral("Exception: No se pudo convertir la imagen.");
// The platform has no temporary folder.
inline const QString kNoFolderError = QStringLiteral("No hay una carpeta temporal disponible.");

// A decoded picture, or the decoder's error text.
struct LoadedImage {
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The written photo file's path, or the error's text.
struct SavedPhoto {
    QString path;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Decodes the captured bytes (TIFF from the camera, or any format Qt reads).
LoadedImage loadImage(const QByteArray& bytes);

// The height of a picture wider than 400 pixels once scaled to 400 wide: height × (400 / width)
// in double precision, the division first, truncated toward zero (1552 × 1552 gives 399).
int scaledHeight(int width, int height);

// A new picture 400 × height: the whole source drawn into (0, 0, 400, height) with the default
// paint, i.e. nearest-neighbour sampling, no smoothing filter. Null when height is not positive.
QImage _resizeImage(const QImage& image, int height);

// PNG bytes of the picture; empty when the encoder gives nothing.
QByteArray encodePng(const QImage& image);

// Scales a picture wider than 400 pixels down to 400 wide (narrower ones go on unscaled),
// encodes it as PNG and writes it to a new file in `folderPath`, named after kFileTemplate and
// readable by the user alone (mode 0600). Fails with kEncodeError when the encoder gives
// nothing, kNoFolderError when `folderPath` is empty, and the file system's error text when
// the file cannot be written.
SavedPhoto saveUiImageAsFile(const QImage& image, const QString& folderPath);

} // namespace photo
