// The pictures the service names, through the app's image loader and the loopback server: only
// PNG, JPEG, GIF and WebP, chosen from the bytes whatever the name or content type says, the
// size checked before decoding, decoded off the interface thread at the width shown, and
// nothing delivered to a screen that has gone.

#include "core/image_decoding.h"
#include "core/image_loader.h"
#include "core/picture_metadata.h"
#include "core/service_client.h"
#include "file_watch.h"
#include "network/curl_http_transport.h"
#include "test_http_server.h"
#include "test_pictures.h"

#include <optional>
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <QThreadPool>
#include <zlib.h>

namespace {
using test_pictures::encoded;
using test_pictures::gif;
using test_pictures::pngChunk;

// A progressive JPEG as an encoder writes it, and the same with `extra` empty scans more before
// its end.
QByteArray progressiveJpeg(const QSize& size, int extra = 0) {
    QByteArray bytes = test_pictures::written(size, "jpeg", true);
    const QByteArray emptyScan = QByteArray::fromHex("ffda000801010000003f00");
    bytes.insert(bytes.size() - 2, emptyScan.repeated(extra));
    return bytes;
}

// An SVG that draws a local file; %1 is the file's path.
const char* const kSvgOfAFile =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(width="8" height="8"><image xlink:href="%1" width="8" )"
    R"(height="8"/></svg>)";

// A zlib stream, as PNG's compressed chunks hold it.
QByteArray deflated(const QByteArray& data) {
    return qCompress(data).mid(4);
}

// The PNG with `chunks` right after its header chunk (signature 8 bytes, header 25).
QByteArray withChunks(QByteArray png, const QByteArray& chunks) {
    return png.insert(33, chunks);
}

// A small picture of many colours, some of them see-through.
QByteArray colourfulPng() {
    QImage picture(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 16, y * 32, 255 - x * 8, x < 4 ? 0 : 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A palette picture whose first colour is see-through: Qt writes its palette's alpha as tRNS.
QByteArray palettePngWithTransparency() {
    QImage picture(8, 8, QImage::Format_Indexed8);
    picture.setColorTable({qRgba(0, 0, 0, 0), qRgba(200, 10, 10, 255), qRgba(0, 90, 0, 128)});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, uint((x + y) % 3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Bytes that do not compress.
QByteArray noise(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// A JPEG with `count` APP1 segments of `size` bytes each after its start.
QByteArray jpegWithMetadata(int count, int size) {
    QByteArray segment = QByteArray::fromHex("ffe1") + QByteArray(2, '\0') + QByteArray(size, 'x');
    qToBigEndian(quint16(size + 2), segment.data() + 2);
    return encoded({30, 10}, "JPEG").insert(2, segment.repeated(count));
}

// test_pictures::gif(30, 10) with a comment of `blocks` full sub-blocks after its colour table.
QByteArray gifWithComment(int blocks) {
    const QByteArray comment = QByteArray::fromHex("21fe") +
                               (QByteArray(1, char(255)) + QByteArray(255, 'c')).repeated(blocks) +
                               QByteArray(1, '\0');
    return gif(30, 10).insert(19, comment);
}

// A WebP with an EXIF chunk of `size` bytes before its picture.
QByteArray webpWithExif(int size) {
    QByteArray chunk = "EXIF" + QByteArray(4, '\0') + QByteArray(size, 'e');
    qToLittleEndian(quint32(size), chunk.data() + 4);
    QByteArray bytes = encoded({30, 10}, "WEBP").insert(12, chunk);
    qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    return bytes;
}
} // namespace

class TestServiceImages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void byKind_data();
    void byKind();
    void theDecoderChecksOnItsOwn_data();
    void theDecoderChecksOnItsOwn();
    void metadataHeldBeforeDecoding_data();
    void metadataHeldBeforeDecoding();
    void decodedWithinItsPixels_data();
    void decodedWithinItsPixels();
    void decodedWithinItsMemory_data();
    void decodedWithinItsMemory();
    void aPictureForAScreenThatHasGone_data();
    void aPictureForAScreenThatHasGone();
    void aBusyGlobalPoolHoldsNoPictureUp();

private:
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<ServiceClient> client;
    std::unique_ptr<ImageLoader> loader;
};

void TestServiceImages::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(folder->filePath(QStringLiteral("foto.png"))));
    server = std::make_unique<TestHttpServer>();
    // The pictures come from the plain loopback server.
    ServiceConfig config;
    config.plainHttp = true;
    client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
    loader = std::make_unique<ImageLoader>(*client);
}

void TestServiceImages::cleanup() {
    loader.reset();
    client.reset();
    server.reset();
    folder.reset();
}

void TestServiceImages::byKind_data() {
    QTest::addColumn<QByteArray>("bytes"); // %1 in them: the folder with a local picture
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QSize>("decoded"); // invalid: a null image

    QTest::newRow("png") << encoded({30, 10}, "PNG") << "/a.png" << QByteArray("image/png") << 240
                         << QSize(30, 10);
    QTest::newRow("jpeg") << encoded({30, 10}, "JPEG") << "/a.jpg" << QByteArray("image/jpeg")
                          << 240 << QSize(30, 10);
    QTest::newRow("gif") << gif(30, 10) << "/a.gif" << QByteArray("image/gif") << 240
                         << QSize(30, 10);
    QTest::newRow("webp") << encoded({30, 10}, "WEBP") << "/a.webp" << QByteArray("image/webp")
                          << 240 << QSize(30, 10);
    QTest::newRow("jpeg, progressive") << progressiveJpeg({30, 10}) << "/a.jpg"
                                       << QByteArray("image/jpeg") << 240 << QSize(30, 10);
    QTest::newRow("jpeg, more scans than the budget")
        << progressiveJpeg({30, 10}, service_image::kMaxJpegScans) << "/a.jpg"
        << QByteArray("image/jpeg") << 240 << QSize();
    QTest::newRow("named as another format")
        << encoded({30, 10}, "JPEG") << "/a.gif" << QByteArray("image/png") << 240 << QSize(30, 10);
    QTest::newRow("decoded at the width shown")
        << encoded({1200, 600}, "JPEG") << "/a.jpg" << QByteArray("image/jpeg") << 240
        << QSize(240, 120);

    const QByteArray svg(kSvgOfAFile);
    QTest::newRow("svg") << svg << "/a.svg" << QByteArray("image/svg+xml") << 240 << QSize();
    QTest::newRow("svg named png, served as png")
        << svg << "/a.png" << QByteArray("image/png") << 240 << QSize();
    QTest::newRow("svg behind an xml declaration")
        << QByteArray("<?xml version=\"1.0\"?>\n") + svg << "/a.png" << QByteArray("image/png")
        << 240 << QSize();
    QTest::newRow("bmp") << encoded({30, 10}, "BMP") << "/a.bmp" << QByteArray("image/bmp") << 240
                         << QSize();
    QTest::newRow("tiff") << encoded({30, 10}, "TIFF") << "/a.tiff" << QByteArray("image/tiff")
                          << 240 << QSize();

    QByteArray heavy = encoded({30, 10}, "PNG");
    heavy.append(int(service_image::kMaxBytes - heavy.size() + 1), '\0');
    QTest::newRow("more bytes than the limit")
        << heavy << "/a.png" << QByteArray("image/png") << 240 << QSize();
    QTest::newRow("too wide") << encoded({4097, 4}, "PNG") << "/a.png" << QByteArray("image/png")
                              << 240 << QSize();
    QTest::newRow("too tall") << encoded({4, 4097}, "JPEG") << "/a.jpg" << QByteArray("image/jpeg")
                              << 240 << QSize();
    QTest::newRow("gif screen too tall behind a small frame")
        << gif(1, 8193) << "/a.gif" << QByteArray("image/gif") << 240 << QSize();
    const QByteArray png = encoded({300, 300}, "PNG");
    QTest::newRow("truncated") << png.left(png.size() / 2) << "/a.png" << QByteArray("image/png")
                               << 240 << QSize();
}

void TestServiceImages::byKind() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(int, maxWidth);
    QFETCH(QSize, decoded);
    bytes.replace("%1", QFile::encodeName(folder->filePath(QStringLiteral("foto.png"))));
    server->on(path).body = bytes;
    server->on(path).headers = {{"Content-Type", contentType}};
    FileWatch watch(folder->path());
    QVERIFY(watch.isValid());

    std::optional<QImage> result;
    QObject screen;
    loader->load(server->url(path), maxWidth, &screen, [&result](QImage image) { result = image; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);

    QCOMPARE(watch.opened(), QStringList());
    QCOMPARE(result->isNull(), !decoded.isValid());
    if (decoded.isValid())
        QCOMPARE(result->size(), decoded);
    QCOMPARE(server->requestsTo(path).size(), 1);
}

// The decoder refuses by itself what the loader would never hand it.
void TestServiceImages::theDecoderChecksOnItsOwn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format"); // what the signature names
    QTest::addColumn<bool>("decodes");

    QByteArray heavy = encoded({30, 10}, "PNG");
    heavy.append(int(service_image::kMaxBytes - heavy.size() + 1), '\0');
    QTest::newRow("png") << encoded({3, 3}, "PNG") << QByteArray("png") << true;
    QTest::newRow("more bytes than the limit") << heavy << QByteArray("png") << false;
    QTest::newRow("jpeg signature, nothing after")
        << QByteArray("\xff\xd8\xff") << QByteArray("jpeg") << false;
    QTest::newRow("svg") << QByteArray(kSvgOfAFile) << QByteArray() << false;
    QTest::newRow("riff that is no webp")
        << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << QByteArray() << false;
}

void TestServiceImages::theDecoderChecksOnItsOwn() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QFETCH(bool, decodes);
    QCOMPARE(service_image::formatOf(bytes), format);
    const service_image::Decoded decoded = service_image::decode(bytes, 100);
    QCOMPARE(decoded.ok(), decodes);
    QCOMPARE(decoded.image.isNull(), !decodes);
}

// A picture reaches its decoder with what draws it: a PNG's text, time and unknown chunks are
// left out and it decodes as it would without them; its colour chunks stay and it decodes as it
// did with them; a malformed chunk structure, or more metadata than the budget in the other
// formats, is refused.
void TestServiceImages::metadataHeldBeforeDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sameAs");   // decoded by Qt as it is; empty: refused
    QTest::addColumn<QByteArrayList>("gone"); // chunk types the decoder never sees

    const QByteArray png = colourfulPng();
    const QByteArray zText = "Comment" + QByteArray(2, '\0') + deflated(QByteArray(8'000'000, 'z'));
    QTest::newRow("png with text, time and unknown chunks")
        << withChunks(png, pngChunk("tEXt", QByteArrayLiteral("Author\0someone")) +
                               pngChunk("zTXt", zText) +
                               pngChunk("iTXt", QByteArrayLiteral("Title\0\0\0\0\0t")) +
                               pngChunk("tIME", QByteArray::fromHex("07ea0c1203040500")) +
                               pngChunk("quLv", "private"))
        << png << QByteArrayList{"tEXt", "zTXt", "iTXt", "tIME", "quLv"};
    QTest::newRow("png with 60 zTXt chunks of 8 MB each")
        << withChunks(png, pngChunk("zTXt", zText).repeated(60)) << png << QByteArrayList{"zTXt"};
    QTest::newRow("png with text after its data")
        << png.left(png.size() - 12) + pngChunk("tEXt", QByteArrayLiteral("Note\0after")) +
               png.right(12)
        << png << QByteArrayList{"tEXt"};
    QTest::newRow("png with a palette and transparency")
        << palettePngWithTransparency() << palettePngWithTransparency() << QByteArrayList();
    const QByteArray gamma = withChunks(png, pngChunk("gAMA", QByteArray::fromHex("0000b18f")));
    QTest::newRow("png with gamma") << gamma << gamma << QByteArrayList();
    const QByteArray srgb =
        withChunks(png, pngChunk("sRGB", QByteArray(1, '\0')) +
                            pngChunk("pHYs", QByteArray::fromHex("000010000000100001")));
    QTest::newRow("png with sRGB and pixel size") << srgb << srgb << QByteArrayList();
    const QByteArray profile =
        QByteArrayLiteral("P3\0\0") + deflated(QColorSpace(QColorSpace::DisplayP3).iccProfile());
    const QByteArray p3 = withChunks(png, pngChunk("iCCP", profile));
    QTest::newRow("png with a small colour profile") << p3 << p3 << QByteArrayList();
    QTest::newRow("png with a colour profile over its budget")
        << withChunks(png, pngChunk("iCCP", QByteArrayLiteral("big\0\0") +
                                                noise(int(service_image::kMaxIccProfileBytes))))
        << png << QByteArrayList{"iCCP"};

    QByteArray badCrc = png;
    badCrc[badCrc.size() - 13] = char(badCrc[badCrc.size() - 13] ^ 1); // the data's CRC
    QTest::newRow("png, a chunk's CRC wrong") << badCrc << QByteArray() << QByteArrayList();
    QByteArray longChunk = withChunks(png, pngChunk("tEXt", QByteArrayLiteral("a\0b")));
    qToBigEndian(quint32(1000), longChunk.data() + 33);
    QTest::newRow("png, a chunk longer than the bytes")
        << longChunk << QByteArray() << QByteArrayList();
    QByteArray oddType = withChunks(png, pngChunk("tE1t", QByteArrayLiteral("a\0b")));
    QTest::newRow("png, a chunk type not of letters")
        << oddType << QByteArray() << QByteArrayList();
    QTest::newRow("png, text before its header")
        << png.left(8) + pngChunk("tEXt", QByteArrayLiteral("a\0b")) + png.mid(8) << QByteArray()
        << QByteArrayList();
    QTest::newRow("png without its end")
        << png.left(png.size() - 12) << QByteArray() << QByteArrayList();

    const qint64 budget = service_image::kMaxMetadataBytes;
    QTest::newRow("jpeg with metadata within the budget")
        << jpegWithMetadata(int(budget / 65535), 64000) << encoded({30, 10}, "JPEG")
        << QByteArrayList();
    QTest::newRow("jpeg with metadata over the budget")
        << jpegWithMetadata(int(budget / 65535) + 1, 65533) << QByteArray() << QByteArrayList();
    QTest::newRow("gif with a comment within the budget")
        << gifWithComment(int(budget / 256)) << gif(30, 10) << QByteArrayList();
    QTest::newRow("gif with a comment over the budget")
        << gifWithComment(int(budget / 255) + 1) << QByteArray() << QByteArrayList();
    QTest::newRow("webp with EXIF over the budget")
        << webpWithExif(int(budget) + 1) << QByteArray() << QByteArrayList();
}

void TestServiceImages::metadataHeldBeforeDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sameAs);
    QFETCH(QByteArrayList, gone);
    const service_image::Kept kept = service_image::keptPngChunks(bytes);
    for (const QByteArray& type : gone)
        QVERIFY2(!kept.bytes.contains(type), type.constData());
    const service_image::Decoded decoded = service_image::decode(bytes, 0);
    if (sameAs.isEmpty()) {
        QVERIFY2(!decoded.ok(), "decoded");
        QVERIFY(decoded.image.isNull());
        return;
    }
    QVERIFY2(decoded.ok(), qPrintable(decoded.error));
    const QImage expected = QImage::fromData(sameAs);
    QVERIFY(!expected.isNull());
    QCOMPARE(decoded.image, expected);
    QCOMPARE(decoded.image.colorSpace(), expected.colorSpace());
    QCOMPARE(decoded.image.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(decoded.image.textKeys(), QStringList());
}

// A picture given a number of pixels is decoded in no more than that, its proportions kept, and
// no smaller than they need.
void TestServiceImages::decodedWithinItsPixels_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<qint64>("maxPixels");

    QTest::newRow("within both") << QSize(300, 200) << 400 << qint64(100'000);
    QTest::newRow("as narrow as shown, but tall") << QSize(900, 4096) << 918 << qint64(262'144);
    QTest::newRow("wider than shown, then too many pixels")
        << QSize(4000, 3000) << 918 << qint64(262'144);
    QTest::newRow("one pixel wide") << QSize(1, 4096) << 918 << qint64(1000);
    QTest::newRow("one pixel tall") << QSize(4096, 1) << 918 << qint64(100);
    QTest::newRow("no bound on pixels") << QSize(900, 2000) << 918 << qint64(0);
}

void TestServiceImages::decodedWithinItsPixels() {
    QFETCH(QSize, size);
    QFETCH(int, maxWidth);
    QFETCH(qint64, maxPixels);
    const service_image::Decoded decoded =
        service_image::decode(encoded(size, "PNG"), maxWidth, maxPixels);
    QVERIFY(decoded.ok());
    const QSize got = decoded.image.size();
    const qint64 pixels = qint64(got.width()) * got.height();
    QVERIFY(got.width() <= maxWidth);
    QVERIFY(maxPixels == 0 || pixels <= maxPixels);
    // The proportions, within a pixel each way.
    QVERIFY(qAbs(qint64(got.width()) * size.height() - qint64(got.height()) * size.width()) <=
            qMax(size.width(), size.height()));
    // No smaller than the tighter of the two bounds asks.
    const double widthScale = qMin(1.0, double(maxWidth) / size.width());
    qint64 wanted = qint64(widthScale * size.width()) * qint64(widthScale * size.height());
    if (maxPixels > 0)
        wanted = qMin(wanted, maxPixels);
    QVERIFY2(pixels >= wanted * 0.95 || got.width() == 1 || got.height() == 1,
             qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
}

// What a decoding takes is read from the header before decoding: a picture whose decoding would
// take more than its budget, whatever its size on the screen, is refused; one within it, an
// ordinary photo, logo or animation among them, is shown at the width asked.
void TestServiceImages::decodedWithinItsMemory_data() {
    using namespace test_pictures;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxWidth");  // not positive: unscaled
    QTest::addColumn<QSize>("decoded"); // invalid: refused

    const QSize side(4096, 4096);
    const QSize photo(1920, 1080);
    QTest::newRow("png 16-bit grey, read whole and converted")
        << png(side, 16, 0) << 918 << QSize();
    QTest::newRow("png 16-bit grey, unscaled") << png(side, 16, 0) << 0 << side;
    QTest::newRow("png 16-bit grey with transparency, unscaled, read as 64-bit colour")
        << withChunks(png({2048, 4096}, 16, 0), pngChunk("tRNS", QByteArray(2, '\0'))) << 0
        << QSize();
    QTest::newRow("png 16-bit colour") << png({2048, 2048}, 16, 6) << 918 << QSize();
    QTest::newRow("png 8-bit grey") << png(side, 8, 0) << 918 << QSize();
    QTest::newRow("png interlaced") << png(side, 8, 6, true) << 918 << QSize();
    QTest::newRow("png 8-bit colour, scaled as it is read")
        << png(side, 8, 6) << 918 << QSize(918, 918);
    QTest::newRow("png 8-bit colour, unscaled") << png(side, 8, 2) << 0 << QSize();
    QTest::newRow("gif restoring its frames") << animatedGif(side, 3, 3) << 918 << QSize();
    QTest::newRow("gif on the largest screen") << animatedGif(side, 3, 1) << 918 << QSize();
    const QByteArray progressive = written(side, "jpeg", true);
    QTest::newRow("jpeg progressive, decoded at a quarter")
        << progressive << 918 << QSize(918, 918);
    QTest::newRow("jpeg progressive, unscaled") << progressive << 0 << QSize();
    QTest::newRow("jpeg progressive, colour sampled in full")
        << fullColourProgressiveJpeg(side) << 918 << QSize();
    QTest::newRow("jpeg baseline, a scan of one component of three")
        << baselineJpeg(side, 3, 1) << 918 << QSize();
    QTest::newRow("jpeg baseline, a scan of one component of four")
        << baselineJpeg(side, 4, 1) << 918 << QSize();
    QTest::newRow("jpeg baseline, a scan of every component")
        << baselineJpeg(side, 3, 3) << 918 << QSize(918, 918);
    QTest::newRow("jpeg baseline, as encoders write it")
        << written(side, "jpeg", false) << 918 << QSize(918, 918);
    QTest::newRow("webp lossless") << written({3072, 3072}, "webp", false, 100) << 918 << QSize();
    QTest::newRow("webp lossless, however small")
        << written(photo, "webp", false, 100) << 918 << QSize();
    QTest::newRow("webp with its alpha compressed")
        << lossyWebpWithAlpha({400, 300}, true) << 0 << QSize();
    QTest::newRow("webp animated") << animatedWebp({400, 300}) << 0 << QSize();

    QTest::newRow("photo, png") << written(photo, "png", false) << 918 << QSize(918, 516);
    QTest::newRow("photo, jpeg") << written(photo, "jpeg", false) << 918 << QSize(918, 516);
    QTest::newRow("photo, jpeg progressive")
        << written(photo, "jpeg", true) << 918 << QSize(918, 516);
    QTest::newRow("photo, webp with its alpha as it is")
        << lossyWebpWithAlpha(photo, false) << 918 << QSize(918, 516);
    QTest::newRow("photo, webp") << written(photo, "webp", false, 80) << 0 << photo;
    QTest::newRow("animation restoring its frames")
        << animatedGif({400, 300}, 4, 3) << 632 << QSize(400, 300);
}

void TestServiceImages::decodedWithinItsMemory() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxWidth);
    QFETCH(QSize, decoded);
    const service_image::Decoded result = service_image::decode(bytes, maxWidth);
    QVERIFY2(result.ok() == decoded.isValid(), qPrintable(result.error));
    QCOMPARE(result.image.size(), decoded.isValid() ? decoded : QSize(0, 0));
    if (!decoded.isValid())
        QVERIFY(result.error.contains(QStringLiteral("MiB")));
}

void TestServiceImages::aPictureForAScreenThatHasGone_data() {
    QTest::addColumn<bool>("whileDecoding");
    QTest::newRow("gone before the answer") << false;
    QTest::newRow("gone as the answer arrives") << true;
}

// A screen closed while its picture is on its way: nothing runs for it, nothing crashes, and the
// loader goes on serving the screens that are still there.
void TestServiceImages::aPictureForAScreenThatHasGone() {
    QFETCH(bool, whileDecoding);
    const QString path = QStringLiteral("/logo.jpg");
    server->on(path).body = encoded({2000, 2000}, "JPEG");
    server->on(path).delayMs = whileDecoding ? 0 : 200;

    bool heard = false;
    auto screen = std::make_unique<QObject>();
    QSignalSpy ended(&client->transport(), &HttpTransport::requestEnded);
    if (whileDecoding) {
        // The screen goes the moment the wire is done, before or after its answer is handed on.
        connect(&client->transport(), &HttpTransport::requestEnded, screen.get(),
                [&screen] { screen.reset(); });
    }
    loader->load(server->url(path), 240, screen.get(), [&heard](QImage) { heard = true; });
    if (!whileDecoding) {
        QTRY_COMPARE(server->requestsTo(path).size(), 1);
        screen.reset();
    }
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!screen);

    // Once every decoding has finished and its result had time to be delivered, the screen
    // still has heard nothing; another screen is served.
    QTRY_VERIFY(!loader->decoding());
    std::optional<QImage> later;
    QObject other;
    server->on(path).delayMs = 0;
    loader->load(server->url(path), 120, &other, [&later](QImage image) { later = image; });
    QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 20000);
    QCOMPARE(later->size(), QSize(120, 120));
    QVERIFY(!heard);
}

// Qt's painting splits its work over the global thread pool and waits for it; pictures are
// decoded elsewhere, so neither holds the other up: a picture arrives while every thread of the
// global pool is taken.
void TestServiceImages::aBusyGlobalPoolHoldsNoPictureUp() {
    QThreadPool* global = QThreadPool::globalInstance();
    QSemaphore release;
    QSemaphore started;
    const int threads = global->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        global->start([&release, &started] {
            started.release();
            release.tryAcquire(1, 30000);
        });
    }
    auto freeThePool = qScopeGuard([&] {
        release.release(threads);
        global->waitForDone(30000);
    });
    QVERIFY(started.tryAcquire(threads, 10000));

    const QString path = QStringLiteral("/a.jpg");
    server->on(path).body = encoded({600, 300}, "JPEG");
    std::optional<QImage> result;
    QObject screen;
    loader->load(server->url(path), 240, &screen, [&result](QImage image) { result = image; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QCOMPARE(result->size(), QSize(240, 120));
    QCOMPARE(global->activeThreadCount(), threads); // the pool was taken all along
}

QTEST_MAIN(TestServiceImages)
#include "tst_service_images.moc"
