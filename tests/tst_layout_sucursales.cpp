// The branch selection: the cards offered for a branch list, what a choice stores and where it
// leads, the design of the title bar and the close button.

#include "app_harness.h"
#include "core/preference_keys.h"
#include "core/sign_in_answer.h"
#include "login/home.h"
#include "login/layout_sucursales.h"
#include "mode_routes.h"
#include "ui/image_view.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// A card whose accessible name differs from its text adds a second string after its own, so
// comparing the returned list with the expected names checks both properties at once.
QStringList cardNames(const Layout_Sucursales& screen) {
    QStringList names;
    for (QPushButton* card : numberedChildren<QPushButton>(&screen, "branch")) {
        names << card->text();
        if (card->accessibleName() != card->text())
            names << QStringLiteral("<accessible name differs>");
    }
    return names;
}
} // namespace

// Most tests get their screen from open(), which fills the shared harness member. The screen draws
// its cards only after the event loop has run, so a test waits for the expected number of cards
// before it indexes one of them.
class TestLayoutSucursales : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every data row, also when a failed check has left the test function
    // early, so no row sees the settings or the navigation stack of the row before.
    void cleanup() { harness.reset(); }

    void cardsOffered_data() {
        QTest::addColumn<QString>("branchList"); // field 10 of the sign-in answer
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("two entries each followed by ---")
            << "Centro**3**8---Norte**2**9---" << QStringList{"Ninguna", "Centro", "Norte"}
            << QList<bool>{true, true, true};
        // The list is cut at "---" and its last piece is dropped. Here the pieces are
        // "Centro**3**8" and "Norte**2**9", so Norte is lost; in the row above the last piece is
        // the empty text after the final "---", and both branches stay.
        QTest::newRow("last entry without ---")
            << "Centro**3**8---Norte**2**9" << QStringList{"Ninguna", "Centro"}
            << QList<bool>{true, true};
        // Splitting an empty text still gives one empty piece. It is dropped as the last one,
        // which leaves the fixed first card alone.
        QTest::newRow("empty list") << "" << QStringList{"Ninguna"} << QList<bool>{true};
        QTest::newRow("extra segments are ignored")
            << "Sur**4**40**x**y---" << QStringList{"Ninguna", "Sur"} << QList<bool>{true, true};
        // Matriz has one segment and Norte two. Both keep their place as disabled cards, so Sur is
        // still card 3 and card numbers go on matching entry numbers.
        QTest::newRow("fewer than three segments are shown, not offered")
            << "Matriz---Norte**2---Sur**4**40---"
            << QStringList{"Ninguna", "Matriz", "Norte", "Sur"}
            << QList<bool>{true, false, false, true};
    }

    void cardsOffered() {
        QFETCH(QString, branchList);
        QFETCH(QStringList, cards);
        QFETCH(QList<bool>, enabled);
        Layout_Sucursales* screen = open(branchList);
        // Before the design is read: default bar, no cards.
        QVERIFY(numberedChildren<QPushButton>(screen, "branch").isEmpty());
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->backgroundColor(), QColor(0xFF033F75));
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->iconColor(), QColor(0xFFFFFFFF));
        // This is the first wait after the screen opens. It runs the event loop, in which the
        // cards appear, so the checks of the undrawn state have to stand above it.
        QTRY_COMPARE(cardNames(*screen), cards);
        // The comparison above has already fixed the number of cards, so the index stays in range
        // as long as a row gives one flag per card.
        for (int i = 0; i < enabled.size(); ++i)
            QCOMPARE(numberedChildren<QPushButton>(screen, "branch")[i]->isEnabled(), enabled[i]);
        // The fixed entry has the same form as those of the service: name "Ninguna", mode "1" and
        // an empty id after the second "**".
        QCOMPARE(screen->entries().first(), QStringLiteral("Ninguna**1**"));

        // A second reading of the design redraws the same cards: the entries are prepared once.
        QSignalSpy redrawn(screen, &Layout_Sucursales::redrawn);
        screen->esperar_diseno();
        // wait() counts only signals that arrive while it runs, so this also requires the redraw
        // to come later through the event loop and not inside esperar_diseno().
        QVERIFY(redrawn.wait());
        QCOMPARE(cardNames(*screen), cards);
    }

    void separarGivesThreeSegments() {
        Layout_Sucursales* screen = open(QStringLiteral("Norte**2---Sur**4**40**x---"));
        QTRY_COMPARE(numberedChildren<QPushButton>(screen, "branch").size(), 3);
        const auto none = screen->separar(0);
        QCOMPARE(none.name, QStringLiteral("Ninguna"));
        QCOMPARE(none.mode, QStringLiteral("1"));
        QCOMPARE(none.id, QString());
        // Completeness depends on the number of segments, not on their content. "Ninguna**1**" has
        // three, the last one empty, while "Norte**2" has two; both give an empty id, so only this
        // flag tells them apart.
        QVERIFY(none.complete);
        const auto north = screen->separar(1);
        QCOMPARE(north.name, QStringLiteral("Norte"));
        QCOMPARE(north.mode, QStringLiteral("2"));
        QCOMPARE(north.id, QString());
        QVERIFY(!north.complete);
        QCOMPARE(screen->separar(2).id, QStringLiteral("40"));
        QCOMPARE(screen->separar(7).name, QString()); // out of range reads as empty
    }

    void choosingABranch_data() {
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("route"); // empty: nothing opened
        using mode_routes::routeOf;
        QTest::newRow("Ninguna") << 0 << "1"
                                 << ""
                                 << "Ninguna" << routeOf(QStringLiteral("1"));
        QTest::newRow("mode 3") << 1 << "3"
                                << "8"
                                << "Centro" << routeOf(QStringLiteral("3"));
        QTest::newRow("mode 2") << 2 << "2"
                                << "9"
                                << "Norte Ñ" << routeOf(QStringLiteral("2"));
        QTest::newRow("mode 4") << 3 << "4"
                                << "10"
                                << "Sur" << routeOf(QStringLiteral("4"));
        // The mode, id and name are still expected in the settings for this row; only the
        // navigation is left out.
        QTest::newRow("mode outside 1-4 stays") << 4 << "7"
                                                << "11"
                                                << "Este"
                                                << "";
    }

    void choosingABranch() {
        QFETCH(int, card);
        QFETCH(QString, mode);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, route);
        // Four entries and the fixed first card make five, so card n is the nth entry of this list
        // and card 0 is Ninguna.
        Layout_Sucursales* screen =
            open(QStringLiteral("Centro**3**8---Norte Ñ**2**9---Sur**4**10---Este**7**11---"));
        QTRY_COMPARE(numberedChildren<QPushButton>(screen, "branch").size(), 5);
        // The spy has to exist before the click. Nothing waits afterwards, so storing the choice
        // and replacing the stack must both be finished when mouseClick returns.
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        QTest::mouseClick(numberedChildren<QPushButton>(screen, "branch")[card], Qt::LeftButton);

        const auto settings = harness->reopenedSettings();
        QCOMPARE(settings->read(keys::tipo_checador), std::optional<QString>(mode));
        // Comparing optionals separates a key that was never written from one holding an empty
        // text: choosing Ninguna must store an empty id, not leave the key out.
        QCOMPARE(settings->read(keys::sucursal), std::optional<QString>(id));
        QCOMPARE(settings->read(keys::nsucursal), std::optional<QString>(name));
        if (route.isEmpty()) {
            QVERIFY(replaced.isEmpty());
            QCOMPARE(harness->navigator().top(), screen);
        } else {
            QCOMPARE(replaced.size(), 1);
            QCOMPARE(replaced[0].value(0).toString(), route);
        }
        // What the sign-in stored stays.
        QCOMPARE(settings->text(keys::usuario), QStringLiteral("77"));
    }

    void incompleteEntryCannotBeChosen() {
        Layout_Sucursales* screen = open(QStringLiteral("Norte**2---"));
        QTRY_COMPARE(numberedChildren<QPushButton>(screen, "branch").size(), 2);
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        // Handled at once, if at all.
        QTest::mouseClick(numberedChildren<QPushButton>(screen, "branch")[1], Qt::LeftButton);
        QVERIFY(replaced.isEmpty());
        // open() stored "9", so a choice that went through would read "2" here, the mode of Norte.
        QCOMPARE(harness->reopenedSettings()->text(keys::tipo_checador), QStringLiteral("9"));
        QCOMPARE(harness->reopenedSettings()->read(keys::nsucursal), std::nullopt);
    }

    void designOfTheTitleBar() {
        // This test needs design keys in the settings before the app starts, so it builds its own
        // harness instead of calling open().
        harness = std::make_unique<AppHarness>(AppHarness::Options{
            .storedKeys = {{keys::ciconos, QStringLiteral("#ff0000")},
                           {keys::cfondo, QStringLiteral("102030")},
                           {keys::imglogo, QStringLiteral("imagenes/logo.png")}}});
        harness->app();
        auto* screen = new Layout_Sucursales(harness->context(), {});
        harness->navigator().pushFullScreenDialog(screen);
        QSignalSpy redrawn(screen, &Layout_Sucursales::redrawn);
        QVERIFY(redrawn.wait());
        // One colour is stored with a leading "#" and the other without; both forms must be read,
        // and both give an opaque colour.
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->backgroundColor(), QColor(0xFF102030));
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->iconColor(), QColor(0xFFFF0000));
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->logo()->source(),
                 QStringLiteral(":/assets/logo.png"));
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->logo()->width(), 120);
        auto* band = screen->findChild<QLabel*>(QStringLiteral("branchesBand"));
        QVERIFY(band);
        QCOMPARE(band->text(), QStringLiteral("Selecciona una Sucursal"));
        QCOMPARE(band->font().pixelSize(), 18);
        QCOMPARE(childNamed<TitleBar>(screen, "titleBar")->leadingButton()->accessibleName(),
                 QStringLiteral("Cerrar"));
    }

    void closeReturnsToLogin() {
        Layout_Sucursales* screen = open(QStringLiteral("Centro**3**8---"));
        QTRY_COMPARE(numberedChildren<QPushButton>(screen, "branch").size(), 2);
        QCOMPARE(harness->navigator().depth(), 2);
        childNamed<TitleBar>(screen, "titleBar")->leadingButton()->click();
        // The depth is checked without waiting, so closing must take effect within the click. The
        // screen pointer is not used after this point.
        QCOMPARE(harness->navigator().depth(), 1);
        QVERIFY(qobject_cast<Home*>(harness->navigator().top()));
        // Nothing was stored by the branch screen.
        QCOMPARE(harness->reopenedSettings()->text(keys::tipo_checador), QStringLiteral("9"));
    }

    // The branch list of the sign-in answer holds at most 500 entries, counted as the list
    // splits: a run of four or more dashes is one separator.
    void branchListLimit_data() {
        QTest::addColumn<QString>("branchList");
        QTest::addColumn<qsizetype>("entryCount"); // -1: refused as too long
        const QString entry = QStringLiteral("Sur**4**40---");
        QTest::newRow("500 entries") << entry.repeated(500) << qsizetype(500);
        QTest::newRow("501 entries") << entry.repeated(501) << qsizetype(-1);
        // Cutting at exactly three dashes would leave the fourth at the start of the next piece.
        // The whole run counts as one separator, so the total stays 500.
        QTest::newRow("500 entries ending in a dash")
            << QStringLiteral("Sur**4**40----").repeated(500) << qsizetype(500);
        // Repeated, the closing "---" and the next leading "-" join into runs of four, each a
        // single separator. Only the very first dash stands alone, and it adds no entry.
        QTest::newRow("500 entries after a dash")
            << QStringLiteral("-Sur**4**40---").repeated(500) << qsizetype(500);
    }

    void branchListLimit() {
        QFETCH(QString, branchList);
        QFETCH(qsizetype, entryCount);
        // The prefix holds ten fields ended by "##", numbered 0 to 9, which puts the branch list
        // in field 10.
        const SignInAnswer reply = readSignInAnswer(
            QStringLiteral("1##77##033f75##18c2b2##ffffff##ffffff##a##b##1##1##") + branchList);
        if (entryCount < 0) {
            QCOMPARE(reply.outcome, SignInAnswer::Outcome::Oversized);
            QVERIFY(reply.branchEntries.isEmpty());
            return;
        }
        QCOMPARE(reply.outcome, SignInAnswer::Outcome::Accepted);
        // prepareEntries puts Ninguna in front, so 500 branches give 501 entries. The limit
        // applies to the branches alone.
        QCOMPARE(prepareEntries(reply.branchEntries).size() - 1, entryCount);
    }

private:
    // The login screen with a signed-in employee whose earlier mode ("9") opens nothing, so
    // that the login screen stays beneath, and the branch screen pushed over it.
    Layout_Sucursales* open(const QString& branchList) {
        harness = std::make_unique<AppHarness>(
            AppHarness::Options{.storedKeys = {{keys::usuario, QStringLiteral("77")},
                                               {keys::tipo_checador, QStringLiteral("9")}}});
        harness->app();
        // split() keeps empty pieces, so "Norte**2---" arrives as "Norte**2" and an empty text.
        // The screen relies on that last piece being there to drop.
        auto* screen =
            new Layout_Sucursales(harness->context(), branchList.split(QStringLiteral("---")));
        harness->navigator().pushFullScreenDialog(screen);
        // The screen is returned before its design is read, which lets cardsOffered() look at the
        // undrawn state; other callers have to wait for the cards.
        return screen;
    }

    std::unique_ptr<AppHarness> harness;
};

QTEST_MAIN(TestLayoutSucursales)
#include "tst_layout_sucursales.moc"
