// Preparing the photo of a record: decoding the camera's bytes, scaling down to 400 pixels wide
// without smoothing, and writing it as a file of its own in the temporary folder.

#include "core/photo.h"

#include <memory>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace photo;

namespace {
// The buffer writes straight into `bytes`, so the encoded picture is complete once save() returns.
// A failed save is not reported here; it shows in the caller, when the bytes do not decode.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture with a different colour in each corner, so that a flipped or cropped result shows.
QImage cornersPicture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer halves: in a 1×1 picture both are 0, so its one pixel counts as right and
            // bottom and is blue. A 1000×1 picture is red up to column 499 and blue from column
            // 500.
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixel(x, y,
                           right ? (bottom ? 0xFF0000FF : 0xFF00FF00)
                                 : (bottom ? 0xFFFF0000 : 0xFFFFFF00));
        }
    return image;
}

// One-pixel squares of two colours: any smoothing filter blends them.
QImage checkerboard(const QSize& size, QRgb a, QRgb b) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // RGB32 keeps one 32-bit value per pixel, which is what lets a row be written as QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = ((x + y) % 2) ? b : a;
    }
    return image;
}

QSet<QRgb> coloursOf(const QImage& image) {
    // A picture read back from a file may have another pixel format; after the conversion its rows
    // can be read as QRgb.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The top byte is forced to opaque so that the colours compare equal to constants written
        // with a leading 0xFF.
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(line[x] | 0xFF000000);
    }
    return colours;
}
} // namespace

// Runs pictures through loadImage and saveUiImageAsFile and checks the real files that result.
// Each test row gets an empty folder in `tmp`, so a test can count the files left there and take
// any extra one as a failure.
class TestPhoto : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder with
        // the files of the row before.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void capturesAreWrittenAtMost400Wide_data();
    void capturesAreWrittenAtMost400Wide();
    void everyCaptureHasAPrivateFileOfItsOwn();
    void scalingTakesPixelsWithoutBlending_data();
    void scalingTakesPixelsWithoutBlending();
    void undecodableBytesGiveTheDecodersError_data();
    void undecodableBytesGiveTheDecodersError();
    void failuresToWriteGiveAnErrorAndNoFile_data();
    void failuresToWriteGiveAnErrorAndNoFile();
    void aPictureThatScalesToNoHeightCannotBeConverted();

private:
    std::unique_ptr<QTemporaryDir> tmp;
};

void TestPhoto::capturesAreWrittenAtMost400Wide_data() {
    QTest::addColumn<QSize>("capture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("written");
    QTest::addColumn<bool>("unscaled");

    // 1080 × (400 / 1920) = 225, a height that needs no cutting.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QByteArray("PNG") << QSize(400, 225)
                               << false;
    QTest::newRow("1000x750") << QSize(1000, 750) << QByteArray("PNG") << QSize(400, 300) << false;
    // 721 × (400 / 1281) = 225.1366…
    QTest::newRow("1281x721") << QSize(1281, 721) << QByteArray("PNG") << QSize(400, 225) << false;
    // 1552 × (400 / 1552) = 399.99999999999994 in double precision.
    QTest::newRow("1552x1552") << QSize(1552, 1552) << QByteArray("PNG") << QSize(400, 399)
                               << false;
    // One pixel over the limit is enough to scale: 300 × (400 / 401) = 299.25…, cut to 299.
    QTest::newRow("401x300") << QSize(401, 300) << QByteArray("PNG") << QSize(400, 299) << false;
    QTest::newRow("tiff 1920x1080")
        << QSize(1920, 1080) << QByteArray("TIFF") << QSize(400, 225) << false;
    // The limit is inclusive and bounds the width alone: 400×700 keeps its height of 700.
    QTest::newRow("exactly 400 wide")
        << QSize(400, 700) << QByteArray("PNG") << QSize(400, 700) << true;
    QTest::newRow("narrower") << QSize(320, 240) << QByteArray("PNG") << QSize(320, 240) << true;
    QTest::newRow("one pixel") << QSize(1, 1) << QByteArray("PNG") << QSize(1, 1) << true;
}

void TestPhoto::capturesAreWrittenAtMost400Wide() {
    QFETCH(QSize, capture);
    QFETCH(QByteArray, format);
    QFETCH(QSize, written);
    QFETCH(bool, unscaled);
    // Qt lists the formats in lower case, hence toLower(). TIFF depends on an image plug-in, and
    // without one the source could not be encoded.
    if (!QImageWriter::supportedImageFormats().contains(format.toLower()))
        QSKIP("no image plug-in for this format");

    const QImage source = cornersPicture(capture);
    const LoadedImage loaded = loadImage(encoded(source, format.constData()));
    QVERIFY2(loaded.ok(), qPrintable(loaded.error));
    // Loading keeps the full size; the scaling happens when the picture is saved.
    QCOMPARE(loaded.image.size(), capture);

    const SavedPhoto saved = saveUiImageAsFile(loaded.image, tmp->path());
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    QCOMPARE(QFileInfo(saved.path).absolutePath(), tmp->path());
    QVERIFY2(QRegularExpression(QStringLiteral("^captura-[A-Za-z0-9]{6}\\.png$"))
                 .match(QFileInfo(saved.path).fileName())
                 .hasMatch(),
             qPrintable(saved.path));

    QFile file(saved.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The eight-byte PNG signature shows that the content is PNG whatever the source format was,
    // which the file name alone would not.
    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage back = QImage::fromData(bytes, "PNG");
    QCOMPARE(back.size(), written);

    if (unscaled) {
        // An unscaled picture must come back pixel for pixel. The conversion gives both sides the
        // same format, since images of different formats do not compare equal.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), source);
    } else {
        // The whole picture, not cropped or flipped: each corner keeps its colour.
        const int w = back.width() - 1, h = back.height() - 1;
        QCOMPARE(back.pixel(0, 0), source.pixel(0, 0));
        QCOMPARE(back.pixel(w, 0), source.pixel(capture.width() - 1, 0));
        QCOMPARE(back.pixel(0, h), source.pixel(0, capture.height() - 1));
        QCOMPARE(back.pixel(w, h), source.pixel(capture.width() - 1, capture.height() - 1));
    }
}

// Each capture writes a new file, mode 0600 even under umask 000, so that removing one
// capture's photo never removes another's.
void TestPhoto::everyCaptureHasAPrivateFileOfItsOwn() {
    // With the mask cleared, the mode found below is the one the file was created with, not one
    // narrowed by the process's umask.
    const mode_t umaskBefore = umask(0);
    const SavedPhoto first = saveUiImageAsFile(cornersPicture({1920, 1080}), tmp->path());
    const SavedPhoto second =
        saveUiImageAsFile(checkerboard({120, 80}, 0xFF000000, 0xFFFFFFFF), tmp->path());
    // The umask belongs to the whole process. It is restored before the first check because a
    // failing QVERIFY2 returns at once and would leave it at 0.
    umask(umaskBefore);
    QVERIFY2(first.ok(), qPrintable(first.error));
    QVERIFY2(second.ok(), qPrintable(second.error));
    QVERIFY(second.path != first.path);
    QCOMPARE(QImage(first.path).size(), QSize(400, 225));
    QCOMPARE(QImage(second.path).size(), QSize(120, 80));
    // Exactly two: the second save neither replaced the first file nor left a working file behind.
    QCOMPARE(QDir(tmp->path()).entryList(QDir::Files).size(), 2);
    for (const QString& path : {first.path, second.path}) {
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
        // st_mode also holds the file type; the mask keeps just the permission bits.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }
}

void TestPhoto::scalingTakesPixelsWithoutBlending_data() {
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QRgb>("first");
    QTest::addColumn<QRgb>("second");

    QTest::newRow("checkerboard 1920x1080") << checkerboard({1920, 1080}, 0xFFFF0000, 0xFF0000FF)
                                            << QRgb(0xFFFF0000) << QRgb(0xFF0000FF);
    QTest::newRow("checkerboard 1281x721") << checkerboard({1281, 721}, 0xFF000000, 0xFFFFFFFF)
                                           << QRgb(0xFF000000) << QRgb(0xFFFFFFFF);
    // Green fills columns 0 to 500 and magenta 501 to 999. At 2.5 source columns per written pixel
    // the edge falls at 501 / 2.5 = 200.4, inside pixel 200, where a smoothing filter would mix
    // the two.
    QImage halves(1000, 750, QImage::Format_RGB32);
    halves.fill(0xFF00FF00);
    for (int y = 0; y < 750; ++y)
        for (int x = 501; x < 1000; ++x)
            halves.setPixel(x, y, 0xFFFF00FF);
    QTest::newRow("sharp edge off the grid") << halves << QRgb(0xFF00FF00) << QRgb(0xFFFF00FF);
}

void TestPhoto::scalingTakesPixelsWithoutBlending() {
    QFETCH(QImage, source);
    QFETCH(QRgb, first);
    QFETCH(QRgb, second);

    const SavedPhoto saved = saveUiImageAsFile(source, tmp->path());
    QVERIFY2(saved.ok(), qPrintable(saved.error));
    const QImage back(saved.path);
    // Proves that scaling took place; without it the colours would survive trivially.
    QCOMPARE(back.width(), 400);
    // Equality of the sets works both ways: a blended pixel would add a third colour, and a lost
    // colour would leave one.
    QCOMPARE(coloursOf(back), (QSet<QRgb>{first, second}));
}

void TestPhoto::undecodableBytesGiveTheDecodersError_data() {
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("esto no es una imagen");
    const QByteArray png = encoded(cornersPicture({64, 48}), "PNG");
    // Sixteen bytes hold the signature and the length and type of the first chunk, but not the
    // picture's dimensions: recognisable as PNG, yet impossible to decode.
    QTest::newRow("png header only") << png.left(16);
}

// The wording belongs to the decoder, so the test asks just for a null image and an error that is
// not blank.
void TestPhoto::undecodableBytesGiveTheDecodersError() {
    QFETCH(QByteArray, bytes);
    const LoadedImage loaded = loadImage(bytes);
    QVERIFY(!loaded.ok());
    QVERIFY(loaded.image.isNull());
    QVERIFY(!loaded.error.trimmed().isEmpty());
}

void TestPhoto::failuresToWriteGiveAnErrorAndNoFile_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected"); // exact error, or "" for the file system's own

    QTest::newRow("no temporary folder") << QString() << kNoFolderError;
    QTest::newRow("missing folder") << QStringLiteral("no-existe/tampoco") << QString();
    // Names the plain file that the test creates first, so the path exists but cannot hold another
    // file.
    QTest::newRow("folder is a file") << QStringLiteral("archivo") << QString();
}

void TestPhoto::failuresToWriteGiveAnErrorAndNoFile() {
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    {
        // The inner scope closes the file before the save. It serves as the false folder in one
        // row and as the one file expected to remain in all of them.
        QFile file(tmp->filePath(QStringLiteral("archivo")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // An empty name has to stay an empty path: filePath() would turn it into the temporary folder
    // itself, where the save would succeed.
    const QString path = folder.isEmpty() ? QString() : tmp->filePath(folder);

    // 800×600 scales to 400×300, so the conversion has no reason to fail and the error must come
    // from the folder.
    const SavedPhoto saved = saveUiImageAsFile(cornersPicture({800, 600}), path);
    QVERIFY(!saved.ok());
    QVERIFY(saved.path.isEmpty());
    if (expected.isEmpty()) {
        // The file system's errors start with the path that was tried, its template still
        // unfilled, then a colon and the reason. The size check below makes sure that a reason
        // follows.
        const QString prefix = path + QLatin1Char('/') + kFileTemplate + QStringLiteral(": ");
        QVERIFY2(saved.error.startsWith(prefix), qPrintable(saved.error));
        QVERIFY(saved.error.size() > prefix.size());
    } else {
        QCOMPARE(saved.error, expected);
    }
    // A file name joined to an empty folder with a slash would land in the root directory.
    if (folder.isEmpty())
        QVERIFY(!QFile::exists(QStringLiteral("/captura.png")));
    QCOMPARE(QDir(tmp->path()).entryList(QDir::Files), QStringList{QStringLiteral("archivo")});
}

// Unlike the failures above, the folder here is usable: the conversion itself fails, with a fixed
// text, and the folder stays empty.
void TestPhoto::aPictureThatScalesToNoHeightCannotBeConverted() {
    // 1 × (400 / 1000) truncates to 0: nothing to encode.
    const SavedPhoto saved = saveUiImageAsFile(cornersPicture({1000, 1}), tmp->path());
    QCOMPARE(saved.error, QStringLiteral("Exception: No se pudo convertir la imagen."));
    QVERIFY(QDir(tmp->path()).isEmpty());
}

QTEST_MAIN(TestPhoto)
#include "tst_photo.moc"
