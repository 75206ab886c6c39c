// The benefits page: its own fixed title bar, and the side menu in the company's design on the
// right edge.

#include "app_harness.h"
#include "core/diseno.h"
#include "information/beneficios.h"
#include "test_http_server.h"
#include "ui/image_view.h"
#include "ui/menu.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QBuffer>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {
// Encodes a plain green 12 by 6 image in memory. The buffer writes straight into `bytes`, and PNG
// is lossless, so a decoded pixel can later be compared exactly with Qt::green.
QByteArray png() {
    QImage image(12, 6, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestBeneficios : public QObject {
    Q_OBJECT

private slots:
    void assetLogoHereCompanyDesignInMenu() {
        ServiceServer server;
        // The logo's address is needed as a stored key, so the server and this route have to exist
        // before the harness is built.
        server.on(QStringLiteral("/empresa/logo.png")).body = png();
        server.on(QStringLiteral("/empresa/logo.png")).headers = {{"Content-Type", "image/png"}};
        const QString logoUrl = server.url(QStringLiteral("/empresa/logo.png")).toString();
        AppHarness harness(AppHarness::Options{
            .start = false,
            .storedKeys = {{QStringLiteral("cfondo"), QStringLiteral("#AA1100")},
                           {QStringLiteral("ciconos"), QStringLiteral("#00FF00")},
                           {QStringLiteral("imglogo"), logoUrl}}});
        harness.useServer(server);
        harness.app();
        // A plain widget goes underneath first, so the page is pushed over another screen and
        // shows its back arrow.
        harness.navigator().pushScreen(new QWidget);
        auto* screen =
            qobject_cast<Beneficios*>(harness.navigator().pushRoute(QStringLiteral("/beneficios")));
        QVERIFY(screen);
        // Wait for the design before looking at the bar: fixed colours seen earlier would not
        // prove that the bar ignores it.
        QTRY_VERIFY(screen->hasDesign());

        // The bar ignores the company's design.
        TitleBar* bar = childNamed<TitleBar>(screen, "titleBar");
        QCOMPARE(bar->backgroundColor(), QColor(0xFF033F75));
        QCOMPARE(bar->iconColor(), QColor(Qt::white));
        QCOMPARE(bar->logo()->source(), QStringLiteral(":/assets/logo.png"));
        QVERIFY(bar->leadingButton()->isVisible());
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("titleBand"))->text(),
                 QStringLiteral("Beneficios"));

        // The menu button sits at the right end and opens the menu there.
        QToolButton* menuButton = bar->trailingButton();
        QVERIFY(menuButton && menuButton->isVisible());
        QCOMPARE(menuButton->accessibleName(), QStringLiteral("Menú"));
        // mapTo gives the button's left edge in the bar's coordinates, so the whole button must
        // lie in the right half.
        QVERIFY(menuButton->mapTo(bar, QPoint()).x() > bar->width() / 2);
        QTest::mouseClick(menuButton, Qt::LeftButton);
        auto* menu = qobject_cast<Menu*>(harness.navigator().top());
        QVERIFY(menu);
        // Entries count from 0, so the top one is at depth() - 1.
        QCOMPARE(harness.navigator().kindAt(harness.navigator().depth() - 1),
                 Navigator::Kind::Panel);
        QTRY_VERIFY(menu->isVisible());
        const QRect onStack(menu->mapTo(&harness.navigator(), QPoint()), menu->size());
        // QRect::right() is left + width - 1: in a navigator 950 wide, a menu flush with the edge
        // ends at 949.
        QCOMPARE(onStack.right(), harness.navigator().width() - 1);
        // A left edge above 0 means the panel leaves part of the page uncovered.
        QVERIFY(onStack.left() > 0);

        // Its header shows the company's colour and logo.
        QCOMPARE(menu->headerColour(), QColor(0xAA, 0x11, 0x00));
        QCOMPARE(childNamed<ImageView>(menu, "menuLogo")->source(), logoUrl);
        // The source is set before the picture has loaded, so the pixel is read only once the
        // image is no longer null.
        QTRY_VERIFY(!childNamed<ImageView>(menu, "menuLogo")->image().isNull());
        QCOMPARE(childNamed<ImageView>(menu, "menuLogo")->image().pixelColor(0, 0),
                 QColor(Qt::green));

        // A back request closes the panel and leaves the page as it was.
        harness.navigator().back();
        // Comparing pointers shows that the same page object is back on top, not a new one.
        QTRY_COMPARE(harness.navigator().top(), screen);
        QCOMPARE(bar->logo()->source(), QStringLiteral(":/assets/logo.png"));
    }

    void backArrowOnlyOverAnotherScreen() {
        ServiceServer server;
        AppHarness harness(AppHarness::Options{.start = false});
        harness.useServer(server);
        harness.app();
        // Replacing instead of pushing leaves the page with nothing below it, which the depth of 1
        // at the end confirms.
        auto* alone = qobject_cast<Beneficios*>(
            harness.navigator().replaceRoute(QStringLiteral("/beneficios")));
        QVERIFY(alone);
        QVERIFY(!childNamed<TitleBar>(alone, "titleBar")->leadingButton()->isVisible());
        // A child of a hidden page also reports itself as not visible; this check shows that the
        // page is on screen and only its arrow is hidden.
        QVERIFY(childNamed<TitleBar>(alone, "titleBar")->trailingButton()->isVisible());

        auto* above =
            qobject_cast<Beneficios*>(harness.navigator().pushRoute(QStringLiteral("/beneficios")));
        QVERIFY(childNamed<TitleBar>(above, "titleBar")->leadingButton()->isVisible());
        QTest::mouseClick(childNamed<TitleBar>(above, "titleBar")->leadingButton(), Qt::LeftButton);
        QTRY_COMPARE(harness.navigator().top(), alone);
        QCOMPARE(harness.navigator().depth(), 1);
        // Being covered and uncovered again must not give the bottom page an arrow.
        QVERIFY(!childNamed<TitleBar>(alone, "titleBar")->leadingButton()->isVisible());
    }
};

QTEST_MAIN(TestBeneficios)
#include "tst_beneficios.moc"
