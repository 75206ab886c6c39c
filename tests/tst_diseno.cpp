// The company design: defaults, the stored forms that ver_diseno builds, the colour rule and the
// image rules.

#include "core/console.h"
#include "core/diseno.h"
#include "core/image_decoding.h"
#include "core/image_loader.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "core/session.h"
#include "host/settings_preference_store.h"
#include "network/curl_http_transport.h"
#include "test_http_server.h"
#include "test_pictures.h"
#include "ui/image_view.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Checks how texts from the preference store or the service become colours and pictures. Qt Test
// calls init before each test function and each data row, so values written by one never reach the
// next. Tests of the design write to the store and read back through the session, whose answer
// arrives only once the event loop runs. Picture tests fetch from a loopback server and count its
// requests, while decodingIsBounded hands bytes straight to the decoder. A slot ending in _data
// fills the rows that its namesake reads with QFETCH, so column names and types must match in
// both.
class TestDiseno : public QObject {
    Q_OBJECT

private slots:
    // Each run gets its own ini file in a new temporary directory. The order matters: the store
    // needs the directory's path, and the session is given a raw pointer to the store.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsPreferenceStore>(dir->filePath(QStringLiteral("s.ini")));
        session = std::make_unique<SessionStore>(store.get(), console);
    }

    void defaultsOnAFreshStore() {
        Diseno design;
        // The defaults hold from creation; ver_diseno answers later, on the event loop.
        bool answered = false;
        // The callback writes to locals by reference, so the test has to wait for the answer
        // before it returns.
        session->ver_diseno(this, [&](const Diseno& read) {
            design = read;
            answered = true;
        });
        QVERIFY(!answered);
        QCOMPARE(design.cfondo, QStringLiteral("0xff033f75"));
        QTRY_VERIFY(answered);
        QCOMPARE(design.cfondo, QStringLiteral("0xff033f75"));
        QCOMPARE(design.cboton, QStringLiteral("0xff18c2b2"));
        QCOMPARE(design.ctxtboton, QStringLiteral("0xffffffff"));
        QCOMPARE(design.ciconos, QStringLiteral("0xffffffff"));
        QCOMPARE(design.imglogin, QString());
        QCOMPARE(design.imglogo, QString());
        // The stored form reads as alpha, red, green, blue: 0xff033f75 is an opaque colour with
        // red 0x03, green 0x3f and blue 0x75.
        QCOMPARE(colorFromText(design.cfondo), std::optional<QColor>(QColor::fromRgba(0xFF033F75)));
        QCOMPARE(colorFromText(design.cboton), std::optional<QColor>(QColor::fromRgba(0xFF18C2B2)));
    }

    void storedValues() {
        // The "#" goes, "0xff" is put in front and the case of the digits stays, which gives
        // 0xff1A2B3C.
        store->write(keys::cfondo, QStringLiteral("#1A2B3C"));
        store->write(keys::cboton, QStringLiteral("")); // "" keeps the default
        // Both "#" have to go: removing just the first would leave one inside the stored form,
        // 0xff#00ff00.
        store->write(keys::ctxtboton, QStringLiteral("##00ff00"));
        store->write(keys::imglogin, QStringLiteral("imagenes/login.png"));
        store->write(keys::imglogo, QStringLiteral("http://example.com/#logo.png"));
        const Diseno design = readDesign();
        QCOMPARE(design.cfondo, QStringLiteral("0xff1A2B3C"));
        QCOMPARE(design.cboton, Diseno::defaultButton);
        QCOMPARE(design.ctxtboton, QStringLiteral("0xff00ff00"));
        QCOMPARE(design.ciconos, Diseno::defaultIcons); // absent
        // Image texts are kept unchanged, "#" included.
        QCOMPARE(design.imglogin, QStringLiteral("imagenes/login.png"));
        QCOMPARE(design.imglogo, QStringLiteral("http://example.com/#logo.png"));
    }

    // From the text the service gives, through the stored form, to the colour drawn.
    void colourRule_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QRgb>("argb");
        QTest::newRow("with #") << QStringLiteral("#033f75") << QRgb(0xFF033F75);
        QTest::newRow("without #") << QStringLiteral("033f75") << QRgb(0xFF033F75);
        QTest::newRow("upper case") << QStringLiteral("#1A2B3C") << QRgb(0xFF1A2B3C);
        // The prefix is added without widening three digits to six: "#fff" becomes 0xfffff, which
        // is 0x000FFFFF in 32 bits, so its alpha is 0.
        QTest::newRow("three digits are transparent") << QStringLiteral("#fff") << QRgb(0x000FFFFF);
        // With the same prefix the text would be 0xff80FF0000, ten digits; its low 32 bits are
        // 0x80FF0000, so the alpha given by the service wins over the prefix.
        QTest::newRow("eight digits keep their alpha")
            << QStringLiteral("#80FF0000") << QRgb(0x80FF0000);
        QTest::newRow("every # removed") << QStringLiteral("#12#34#56") << QRgb(0xFF123456);
    }

    // Three routes must agree on one colour: parsing the design's text, the colour already parsed
    // in the design, and converting the service's text without the store.
    void colourRule() {
        QFETCH(QString, stored);
        QFETCH(QRgb, argb);
        store->write(keys::cfondo, stored);
        const Diseno design = readDesign();
        const std::optional<QColor> colour = colorFromText(design.cfondo);
        // QVERIFY leaves the test on failure, so the optional is not dereferenced when it is
        // empty.
        QVERIFY(colour);
        QCOMPARE(colour->rgba(), argb);
        // Parsed once, with the design.
        QCOMPARE(design.background.rgba(), argb);
        QCOMPARE(colorFromServiceText(stored)->rgba(), argb);
    }

    void invalidTextFallsBack_data() {
        QTest::addColumn<QString>("text");
        // The digits "ff" are good and "rojo" is not: one bad character refuses the whole text,
        // rather than giving the colour of its valid start.
        QTest::newRow("words") << QStringLiteral("0xffrojo");
        QTest::newRow("empty") << QString();
        QTest::newRow("only 0x") << QStringLiteral("0x");
        // These are Arabic-Indic digits. Unicode counts them as decimal digits, so a check with
        // QChar::isDigit would let them through.
        QTest::newRow("non-ASCII digit") << QStringLiteral("0xff١٢٣");
    }

    void invalidTextFallsBack() {
        QFETCH(QString, text);
        QCOMPARE(colorFromText(text), std::nullopt);
        // Magenta is none of the design's default colours, so getting it back shows that the
        // caller's fallback was used.
        QCOMPARE(colorOr(text, Qt::magenta), QColor(Qt::magenta));
    }

    // The colours that come with the service's answers (records, notices): the design's rule,
    // and the caller's fallback for a text that holds no colour.
    void serviceColour_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const QColor fallback(Qt::magenta);
        // Building a QColor from a plain QRgb ignores the alpha bits and gives an opaque colour,
        // which suits the rows with six digits.
        QTest::newRow("with #") << QStringLiteral("#C62828") << QColor(0xFFC62828);
        QTest::newRow("without #") << QStringLiteral("c62828") << QColor(0xFFC62828);
        QTest::newRow("# anywhere") << QStringLiteral("#C6#28#28#") << QColor(0xFFC62828);
        // The expected colour needs fromRgba here, because the plain constructor would drop the
        // alpha 0x80 and expect opaque red.
        QTest::newRow("eight digits keep their alpha")
            << QStringLiteral("#80FF0000") << QColor::fromRgba(0x80FF0000);
        QTest::newRow("empty") << QString() << fallback;
        QTest::newRow("blank") << QStringLiteral("  ") << fallback;
        QTest::newRow("only #") << QStringLiteral("##") << fallback;
        QTest::newRow("not hexadecimal") << QStringLiteral("rojo") << fallback;
        QTest::newRow("a wrong digit") << QStringLiteral("#1E88EG") << fallback;
        // A blank is not removed as "#" is: "C6 2828" falls back although it would hold six good
        // digits without the blank.
        QTest::newRow("inner blank") << QStringLiteral("C6 2828") << fallback;
    }

    void serviceColour() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(serviceColor(text, Qt::magenta), colour);
    }

    void imageRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("serviceDefault");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("network");
        const QString login = QStringLiteral("imagenes/login.png");
        const QString logo = QStringLiteral("imagenes/logo.png");
        const QString loginAsset = QStringLiteral(":/assets/login.png");
        const QString logoAsset = QStringLiteral(":/assets/logo.png");
        QTest::newRow("login empty") << QString() << login << loginAsset << false;
        QTest::newRow("login service default") << login << login << loginAsset << false;
        // The text stays empty in the two address rows, since the server's port is known only when
        // the test runs; imageRules then fills it in.
        QTest::newRow("login address") << QString() << login << loginAsset << true;
        QTest::newRow("logo empty") << QString() << logo << logoAsset << false;
        QTest::newRow("logo service default") << logo << logo << logoAsset << false;
        QTest::newRow("logo address") << QString() << logo << logoAsset << true;
    }

    void imageRules() {
        QFETCH(QString, text);
        QFETCH(QString, serviceDefault);
        QFETCH(QString, asset);
        QFETCH(bool, network);

        // Locals are destroyed in reverse order, so the view and the loader are gone before the
        // client and the server. Keep the declarations in this order.
        TestHttpServer server;
        const QByteArray png = test_pictures::encoded({30, 10}, "PNG");
        server.on(QStringLiteral("/img/empresa.png")).body = png;
        server.on(QStringLiteral("/img/empresa.png")).headers = {{"Content-Type", "image/png"}};

        ServiceConfig plain; // the picture comes from the plain loopback server
        plain.plainHttp = true;
        ServiceClient client(plain, std::make_unique<CurlHttpTransport>());
        ImageLoader loader(client);
        ImageView view(120, 40);
        if (network)
            text = server.url(QStringLiteral("/img/empresa.png")).toString();
        view.setDesignImage(text, serviceDefault, asset, loader);
        if (network) {
            // The source is the address as soon as the call returns, while the picture needs the
            // event loop to arrive, hence the waiting check after it.
            QCOMPARE(view.source(), text);
            QTRY_VERIFY(!view.image().isNull());
            QCOMPARE(view.image().size(), QSize(30, 10));
            QCOMPARE(server.requests().size(), 1);
        } else {
            QCOMPARE(view.source(), asset);
            // An asset is there without waiting. This check must stay beside the size comparison,
            // which alone would also pass if both images were null because the asset was missing.
            QVERIFY(!view.image().isNull());
            QCOMPARE(view.image().size(), QImage(asset).size());
            QVERIFY(server.requests().isEmpty());
        }
    }

    // The pictures the service names are untrusted: fetched over http(s) only, refused over
    // 4096 pixels a side before decoding, decoded no wider than asked.
    void serviceImagesAreBounded_data() {
        QTest::addColumn<QString>("address"); // %1: the test server's address
        QTest::addColumn<QSize>("picture");   // what the server holds
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("decoded"); // empty: a null image
        QTest::addColumn<int>("requests");
        QTest::newRow("small, as it is")
            << "%1/a.png" << QSize(30, 10) << 240 << QSize(30, 10) << 1;
        // The height follows the width: 600 * 240 / 1200 = 120.
        QTest::newRow("wide, scaled down")
            << "%1/a.png" << QSize(1200, 600) << 240 << QSize(240, 120) << 1;
        // One pixel over the limit. The request still counts as 1, because the picture's size is
        // known only from the bytes fetched.
        QTest::newRow("too wide") << "%1/a.png" << QSize(4097, 4) << 240 << QSize() << 1;
        QTest::newRow("too tall") << "%1/a.png" << QSize(4, 5000) << 240 << QSize() << 1;
        // Refused by its scheme, so the callback still gets a null image but the server sees no
        // request.
        QTest::newRow("a local file")
            << "file:///etc/hostname" << QSize(8, 8) << 240 << QSize() << 0;
        QTest::newRow("an app resource")
            << "qrc:/assets/logo.png" << QSize(8, 8) << 240 << QSize() << 0;
        QTest::newRow("another scheme")
            << "ftp://127.0.0.1/a.png" << QSize(8, 8) << 240 << QSize() << 0;
    }

    void serviceImagesAreBounded() {
        QFETCH(QString, address);
        QFETCH(QSize, picture);
        QFETCH(int, maxWidth);
        QFETCH(QSize, decoded);
        QFETCH(int, requests);
        TestHttpServer server;
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        server.on(QStringLiteral("/a.png")).body = png;

        ServiceConfig plain; // the picture comes from the plain loopback server
        plain.plainHttp = true;
        ServiceClient client(plain, std::make_unique<CurlHttpTransport>());
        ImageLoader loader(client);
        // The optional tells "not answered yet" from "answered with a null image", which is how a
        // refusal arrives.
        std::optional<QImage> result;
        QObject context;
        // The trailing slash is stripped so that "%1/a.png" does not turn into an address with
        // "//a.png". Rows without %1 are left as they are.
        address.replace(QStringLiteral("%1"),
                        server.url(QString()).toString(QUrl::StripTrailingSlash));
        loader.load(QUrl(address), maxWidth, &context,
                    [&result](QImage loaded) { result = loaded; });
        QTRY_VERIFY(result.has_value());
        // A default QSize is -1 x -1 and so not valid, which is how a row says that it expects a
        // null image.
        QCOMPARE(result->isNull(), !decoded.isValid());
        if (decoded.isValid())
            QCOMPARE(result->size(), decoded);
        QCOMPARE(server.requests().size(), requests);
    }

    // The service's pictures: a side over 4096 is refused before decoding, whatever the format
    // says about itself, and what is decoded is never wider than shown.
    void decodingIsBounded_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("size"); // invalid: refused

        auto png = [](const QSize& size) { return test_pictures::encoded(size, "PNG"); };
        using test_pictures::gif;
        QTest::newRow("png as it is") << png({30, 10}) << 120 << QSize(30, 10);
        // 100 * 120 / 500 = 24, so the proportions are kept.
        QTest::newRow("png scaled to the width shown") << png({500, 100}) << 120 << QSize(120, 24);
        QTest::newRow("png over 4096") << png({4097, 1}) << 120 << QSize();
        // A maximum width of 0 sets no limit: the picture keeps its 100 pixels.
        QTest::newRow("gif screen as it is") << gif(100, 60) << 0 << QSize(100, 60);
        QTest::newRow("gif screen scaled") << gif(800, 600) << 120 << QSize(120, 90);
        // The reader gives this GIF's frame size (1 x 1); decoded, it is the screen.
        QTest::newRow("gif screen over 4096 behind a small frame")
            << gif(1, 8193) << 120 << QSize();
    }

    void decodingIsBounded() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maxWidth);
        QFETCH(QSize, size);
        const service_image::Decoded decoded = service_image::decode(bytes, maxWidth);
        QCOMPARE(decoded.ok(), size.isValid());
        // A null QImage has size 0 x 0, but the row's mark for a refusal is -1 x -1, so the
        // expected size is translated before comparing.
        QCOMPARE(decoded.image.size(), size.isValid() ? size : QSize(0, 0));
        if (!decoded.ok())
            QVERIFY(!decoded.error.isEmpty());
    }

private:
    // The design as a holder gets it: through the session store, on the event loop.
    Diseno readDesign() {
        std::optional<Diseno> read;
        session->ver_diseno(this, [&](const Diseno& design) { read = design; });
        // Runs the event loop for up to five seconds until the callback has filled the optional.
        // QVERIFY cannot be used here, as it returns without a value; qFatal ends the whole
        // program, so no test goes on without a design.
        if (!QTest::qWaitFor([&] { return read.has_value(); }, 5000))
            qFatal("the design was not read");
        return *read;
    }

    // Members are destroyed from the last to the first, so the session goes before the console and
    // the store it was given, and the directory goes last. The console is not renewed by init: one
    // serves all the sessions.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SettingsPreferenceStore> store;
    Console console;
    std::unique_ptr<SessionStore> session;
};

// The .moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestDiseno)
#include "tst_diseno.moc"
