// The promotions strip: the HTTPS query and its exact "1", the button it shows, queries on
// every return to the foreground, failures that keep the strip as it was, and the discounts
// page in the browser.

#include "core/service_client.h"
#include "registration/image_button.h"
#include "registration/promos.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "ui/app_lifecycle.h"
#include "ui/dialog_overlay.h"
#include "widget_lookup.h"

#include <QSignalSpy>

using namespace registration_test;

namespace {
// Answers are queued and requests counted under this one path, so a query sent to another path
// would find none of the queued answers and would be missing from the counts.
const QString kPath = QStringLiteral("/php/mostrar_promos.php");

// Sends the body byte for byte, so that a row can differ from "1" by a single space or line break.
// The reason phrase follows from the status: 200 gives "OK", while 500 and 404 both give "Error".
TestHttpServer::Response answer(const QByteArray& body, int status = 200) {
    TestHttpServer::Response response;
    response.status = status;
    response.reason = status == 200 ? "OK" : "Error";
    response.body = body;
    return response;
}
} // namespace

class TestPromos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlyExactlyOneShowsTheButton_data();
    void onlyExactlyOneShowsTheButton();
    void aLaterQueryHidesIt();
    void failuresKeepTheFlag_data();
    void failuresKeepTheFlag();
    void unreachableHostIsLogged();
    void theDefaultTimeOutIsNinetySeconds();
    void button();
    void discountsPage_data();
    void discountsPage();
    void stripOnTheRegistrationScreen();

private:
    std::unique_ptr<Promos> createStrip();

    // Declared in the order init() builds them, so destruction of the members would also end the
    // harness before the two servers it was pointed at, as cleanup() does.
    std::unique_ptr<TestHttpServer> http;
    std::unique_ptr<ServiceServer> https;
    std::unique_ptr<AppHarness> harness;
};

// Checked once before the tests: QTest runs no test function after initTestCase() has failed, so
// unusable certificate material is reported with its own error instead of as a series of waits
// that run out.
void TestPromos::initTestCase() {
    QVERIFY2(ServiceServer::tls().isValid(), qPrintable(ServiceServer::tls().error));
}

// QTest calls this before every data row, so the console lines, the error lines and the servers'
// request lists start empty and the exact counts below hold.
void TestPromos::init() {
    http = std::make_unique<TestHttpServer>();
    https = std::make_unique<ServiceServer>();
    harness = harnessFor(QStringLiteral("/sinnada"));
    harness->useServers(*http, *https);
}

void TestPromos::cleanup() {
    harness.reset();
    https.reset();
    http.reset();
}

// Queue the answers before calling this: the strip asks once on its creation. The caller owns the
// strip, and as a local of the test function it is destroyed before cleanup() ends the harness
// whose context it was given.
std::unique_ptr<Promos> TestPromos::createStrip() {
    harness->app();
    auto strip = std::make_unique<Promos>(harness->context());
    strip->resize(950, 60);
    // isVisible() is true for a child only when its parents are shown too, so without this the
    // button would count as hidden whatever the answer was.
    strip->show();
    return strip;
}

void TestPromos::onlyExactlyOneShowsTheButton_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1") << QByteArray("1") << 200 << true;
    QTest::newRow("0") << QByteArray("0") << 200 << false;
    QTest::newRow("empty") << QByteArray() << 200 << false;
    QTest::newRow("1 and a space") << QByteArray("1 ") << 200 << false;
    QTest::newRow("1 and a line break") << QByteArray("1\n") << 200 << false;
    QTest::newRow("space and 1") << QByteArray(" 1") << 200 << false;
    QTest::newRow("true") << QByteArray("true") << 200 << false;
    // The status has no say: with the body "1" both 500 and 404 show the button, and the error
    // page below hides it because of its text, not because of its 500.
    QTest::newRow("status 500 with 1") << QByteArray("1") << 500 << true;
    QTest::newRow("status 404 with 1") << QByteArray("1") << 404 << true;
    QTest::newRow("status 500 with an error page")
        << QByteArray("Internal Server Error") << 500 << false;
}

// A row that expects no button queues "1" and its own answer, and the flag goes true, false in two
// requests. A row that expects it queues "1", "0" and its own answer, and the flag goes true,
// false, true in three.
void TestPromos::onlyExactlyOneShowsTheButton() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, shown);
    // The answer under test follows one that leaves the opposite state, so that its own
    // effect can be seen.
    https->enqueue(kPath, answer("1"));
    if (shown)
        https->enqueue(kPath, answer("0"));
    https->enqueue(kPath, answer(body, status));
    auto strip = createStrip();
    // Waits for the first answer to take effect: the flag starts out false, so a row that expects
    // false would otherwise pass before its own answer had come.
    QTRY_VERIFY(strip->offered());
    if (shown) {
        // Emitting the signal plays the return to the foreground, and one emission brings one
        // query.
        emit harness->context().lifecycle.resumed();
        QTRY_VERIFY(!strip->offered());
    }
    emit harness->context().lifecycle.resumed();
    QTRY_COMPARE(strip->offered(), shown);
    QCOMPARE(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible(), shown);
    // The size hint must follow the flag too, as a layout goes by it: a hidden strip asks for no
    // height.
    QCOMPARE(strip->sizeHint().height() > 0, shown);

    // One GET over HTTPS each time, without parameters; nothing printed, no loading overlay.
    const auto requests = https->requestsTo(kPath);
    QCOMPARE(requests.size(), shown ? 3 : 2);
    for (const auto& request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kPath.toUtf8());
    }
    // The harness knows the plain server as well, so a query sent there without TLS would be
    // recorded and fail the row.
    QVERIFY(http->requests().isEmpty());
    QVERIFY(harness->consoleLines.isEmpty());
    QVERIFY(!harness->overlay().isShowing());
}

// Takes one strip through shown, hidden and shown again, so the flag has to move both ways. The
// three requests are the one at creation and one for each of the two returns.
void TestPromos::aLaterQueryHidesIt() {
    https->enqueue(kPath, answer("1"));
    https->enqueue(kPath, answer("0"));
    https->enqueue(kPath, answer("1"));
    auto strip = createStrip();
    QTRY_VERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());

    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(!childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
    QCOMPARE(strip->sizeHint().height(), 0);

    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
    QCOMPARE(https->requestsTo(kPath).size(), 3);
}

void TestPromos::failuresKeepTheFlag_data() {
    QTest::addColumn<int>("mode");
    // The mode travels as an int, which a test column can hold without registering the enum as a
    // meta-type, and is cast back in the test.
    QTest::newRow("closed midway") << int(TestHttpServer::Response::CloseMidway);
    QTest::newRow("no answer in time") << int(TestHttpServer::Response::NeverAnswer);
}

// The queue is failure, "1", failure, and the button goes hidden, shown, still shown. The failing
// answer carries "0", so a body taken in spite of the failure would hide the button at the last
// step.
void TestPromos::failuresKeepTheFlag() {
    QFETCH(int, mode);
    harness->app();
    // Has to come before the strip, whose first query starts at its creation. With the default of
    // ninety seconds, the row without an answer would outlast the five seconds a QTRY_ macro
    // waits.
    harness->context().client.setTimeout(std::chrono::milliseconds(300));
    TestHttpServer::Response failing = answer("0");
    failing.mode = TestHttpServer::Response::Mode(mode);

    // Clear at creation: stays hidden.
    https->enqueue(kPath, failing);
    https->enqueue(kPath, answer("1"));
    https->enqueue(kPath, failing);
    auto strip = createStrip();
    // A failure leaves nothing on the strip to wait for, so the new error line is the sign that it
    // has been dealt with.
    QTRY_COMPARE(harness->errorLines.size(), 1);
    QVERIFY(!childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());

    // Set by a later answer, then a failure: stays shown.
    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
    emit harness->context().lifecycle.resumed();
    QTRY_COMPARE(harness->errorLines.size(), 2);
    QVERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
    if (mode == int(TestHttpServer::Response::NeverAnswer))
        QCOMPARE(harness->errorLines.last(), kConnectionTimeout);
    QCOMPARE(https->requestsTo(kPath).size(), 3);
}

void TestPromos::unreachableHostIsLogged() {
    // Set after init() has pointed the harness at the servers and before the strip exists, so the
    // very first query meets a refused connection.
    harness->config.httpsPort = TestHttpServer::refusedPort();
    auto strip = createStrip();
    QTRY_COMPARE(harness->errorLines.size(), 1);
    QVERIFY(!harness->errorLines.first().isEmpty());
    QVERIFY(!strip->offered());
    QCOMPARE(strip->sizeHint().height(), 0);
}

void TestPromos::theDefaultTimeOutIsNinetySeconds() {
    // The harness is new for this test, so the 300 ms set in failuresKeepTheFlag() do not carry
    // over.
    harness->app();
    QCOMPARE(harness->context().client.timeout(), std::chrono::milliseconds(90'000));
}

void TestPromos::button() {
    https->on(kPath) = answer("1");
    auto strip = createStrip();
    QTRY_VERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
    PromosButton* button = childNamed<PromosButton>(strip.get(), "showPromotions");
    QCOMPARE(button->text(), QStringLiteral("Ver Promociones"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Ver Promociones"));
    QCOMPARE(button->font().family(), QStringLiteral("rmedium"));
    QCOMPARE(button->font().pixelSize(), 17);
    QCOMPARE(button->width(), strip->width()); // across the full width
    QVERIFY(button->isEnabled());
    // Drawn orange, with the white text.
    const QImage image = button->grab().toImage();
    // Two pixels in from the corner lies clear of the centred label, so this is the plain
    // background.
    QCOMPARE(image.pixelColor(2, 2).rgba(), 0xFFF26522u);
    bool white = false;
    // Searches the middle row, where the text runs, and stops at the first pure white pixel. The
    // blended edges of the letters do not count.
    for (int x = 0; x < image.width() && !white; ++x)
        white = image.pixelColor(x, image.height() / 2).rgba() == 0xFFFFFFFFu;
    QVERIFY(white);
}

void TestPromos::discountsPage_data() {
    QTest::addColumn<bool>("canOpen");
    QTest::newRow("opened") << true;
    QTest::newRow("cannot open") << false;
}

// The opener records what it was asked about and what it opened. When it cannot open the page, the
// address is in `asked` alone and an error line names it; comparing whole lists also shows that
// one click asks once.
void TestPromos::discountsPage() {
    QFETCH(bool, canOpen);
    https->on(kPath) = answer("1");
    harness->urlOpener.canOpenResult = canOpen;
    auto strip = createStrip();
    QTRY_VERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
    const QUrl address(
        QStringLiteral("https://127.0.0.1:%1/descuentos_trabajadores.php").arg(https->port()));

    QTest::mouseClick(childNamed<PromosButton>(strip.get(), "showPromotions"), Qt::LeftButton);
    QCOMPARE(harness->urlOpener.asked, QList<QUrl>{address});
    QCOMPARE(harness->urlOpener.opened, canOpen ? QList<QUrl>{address} : QList<QUrl>{});
    QCOMPARE(harness->errorLines.contains("Could not launch " + address.toString()), !canOpen);
    QVERIFY(childNamed<PromosButton>(strip.get(), "showPromotions")->isVisible());
}

void TestPromos::stripOnTheRegistrationScreen() {
    // Shown at first, then hidden by the next answer: the hidden strip gives its height back.
    https->enqueue(kPath, answer("1"));
    https->enqueue(kPath, answer("0"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    Promos* strip = childNamed<Promos>(screen, "promos");
    QTRY_VERIFY(strip->offered());
    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(!strip->offered());
    QCOMPARE(https->requestsTo(kPath).size(), 2);
    // Hidden: no height, the scrolling area reaches the bottom.
    QWidget* scroll = screen->findChild<QWidget*>(QStringLiteral("registrationScroll"));
    // A layout reacts to a changed size hint through posted events, so the geometry may follow the
    // flag a little later and has to be waited for.
    QTRY_COMPARE(strip->height(), 0);
    // QRect::bottom() is top + height - 1: in a view 700 high, an area that reaches the foot has
    // its bottom at 699.
    QTRY_COMPARE(scroll->geometry().bottom(),
                 screen->findChild<RegistrationView*>("readyView")->height() - 1);

    // Redraws of the ready view do not ask again: the next query, asked after them, is the
    // third request, and it is answered only after any query of theirs would have arrived.
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTest::mouseClick(childNamed<ImageButton>(screen, "exitButton"), Qt::LeftButton);

    // Shown: at the foot, across the full width, under the scrolling area.
    https->on(kPath) = answer("1");
    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(childNamed<PromosButton>(strip, "showPromotions")->isVisible());
    QCOMPARE(https->requestsTo(kPath).size(), 3);
    QTRY_VERIFY(strip->height() > 0);
    QCOMPARE(strip->width(), screen->findChild<RegistrationView*>("readyView")->width());
    QCOMPARE(strip->geometry().bottom(),
             screen->findChild<RegistrationView*>("readyView")->height() - 1);
    // With the strip's top at 640, the scrolling area must end at 639: neither a gap nor an
    // overlap.
    QCOMPARE(scroll->geometry().bottom() + 1, strip->geometry().top());

    // A new screen is a new strip: it asks again.
    openRoute(*harness, QStringLiteral("/sinnada"));
    // The fourth request comes without a resumed() signal, so it is the new strip's query at its
    // creation.
    QTRY_COMPARE(https->requestsTo(kPath).size(), 4);
}

QTEST_MAIN(TestPromos)
#include "tst_promos.moc"
