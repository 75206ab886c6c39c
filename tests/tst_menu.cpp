// The side menu: its header in the holder's design, the four entries, each closing the panel
// before it acts, the privacy page in the browser, and signing out.

#include "core/diseno.h"
#include "core/session.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "ui/image_view.h"
#include "ui/menu.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

using namespace registration_test;

namespace {
// Settings that each test starts from, handed to the harness in init().
// signingOutRemovesOnlyTheEmployee() walks the same list and expects each value to be unchanged
// after signing out, so a key that signing out erases must not be added here. The header tests
// rely on cfondo as well: "#123456" comes back as 0xFF123456.
const QList<QPair<QString, QString>> kStored{
    {keys::correo, "ana@empresa.mx"},
    {keys::idempresa, "77"},
    {keys::sucursal, "3"},
    {keys::nsucursal, "Centro"},
    {keys::cfondo, "#123456"},
    {keys::cboton, "#00FF00"},
    {keys::ctxtboton, "#FFFFFF"},
    {keys::ciconos, "#FF0000"},
    {keys::imglogin, "imagenes/login.png"},
    {keys::imglogo, "imagenes/logo.png"},
};

// Finds an entry by its visible text. The match is exact, accents and capitals included, and the
// result is null when no entry has that title.
QToolButton* entry(Menu* menu, const QString& title) {
    for (QToolButton* button : numberedChildren<QToolButton>(menu, "menuEntry"))
        if (button->text() == title)
            return button;
    return nullptr;
}
} // namespace

// Qt Test runs init() and cleanup() around each test function and again around each data row, so
// no row sees settings, credentials or log lines left by an earlier one.
class TestMenu : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesInOrder();
    void entriesPushTheirRouteAfterClosing_data();
    void entriesPushTheirRouteAfterClosing();
    void privacyPage_data();
    void privacyPage();
    void signingOutRemovesOnlyTheEmployee();
    void headerFollowsTheHoldersDesign_data();
    void headerFollowsTheHoldersDesign();
    void headerShowsDefaultsUntilTheDesignIsRead();

private:
    // Returns null when the menu did not appear. The tests check the result with QVERIFY, which
    // cannot be used inside this function because the macro returns without a value.
    Menu* openMenu();

    std::unique_ptr<AppHarness> harness;
    // Set by openMenu() and not owned here. Tests compare it with the navigator's top entry to
    // tell that the holder is in front again.
    RegistrationScreen* screen = nullptr;
};

void TestMenu::init() {
    harness = harnessFor(QStringLiteral("/sinnada"), kStored);
    // The password goes into the credential store and not into the settings, so the sign-out test
    // has to check the two stores separately.
    harness->credentials.items.insert(QStringLiteral("password"), QStringLiteral("secreto"));
}

void TestMenu::cleanup() {
    harness.reset();
    screen = nullptr;
}

// Opens the holder and clicks its title bar's leading button, as a user would. The title bar is
// looked up inside "readyView", so the wait has to succeed first; on a timeout the function gives
// up with null.
Menu* TestMenu::openMenu() {
    screen = openRoute(*harness, QStringLiteral("/sinnada"));
    if (!QTest::qWaitFor(
            [this] { return screen->findChild<RegistrationView*>("readyView") != nullptr; }))
        return nullptr;
    QTest::mouseClick(
        childNamed<TitleBar>(childNamed<RegistrationView>(screen, "readyView"), "titleBar")
            ->leadingButton(),
        Qt::LeftButton);
    // The cast also gives null if the click left something other than a menu on top.
    return qobject_cast<Menu*>(harness->navigator().top());
}

void TestMenu::entriesInOrder() {
    Menu* menu = openMenu();
    QVERIFY(menu);
    QStringList titles;
    for (QToolButton* button : numberedChildren<QToolButton>(menu, "menuEntry")) {
        titles << button->text();
        QCOMPARE(button->accessibleName(), button->text());
        QCOMPARE(button->font().pixelSize(), 16);
        QVERIFY(button->isEnabled());
    }
    // Comparing the whole list makes a missing, extra or swapped entry fail, not just a wrong
    // title.
    QCOMPARE(titles,
             (QStringList{"Perfil", "Historia", "Política de Privacidad", "Cerrar Sesión"}));
}

// Covers the two entries that push a route. The privacy page and signing out leave the stack in a
// different state and have their own tests.
void TestMenu::entriesPushTheirRouteAfterClosing_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("route");
    QTest::newRow("Perfil") << "Perfil"
                            << "/perfil";
    // The calendar, not the history list.
    QTest::newRow("Historia") << "Historia"
                              << "/calendario";
}

void TestMenu::entriesPushTheirRouteAfterClosing() {
    QFETCH(QString, title);
    QFETCH(QString, route);
    Menu* menu = openMenu();
    QVERIFY(menu);
    Navigator& navigator = harness->navigator();
    // Turns null if the menu is destroyed, so the handler below can ask about it whether closing
    // deletes the panel or only takes it off the stack.
    QPointer<Menu> guard(menu);
    // Starts as true so that the final check fails if the signal never comes.
    bool panelOpenAtPush = true;
    // The handler runs while the signal is being emitted, so it records whether the panel was
    // still on the stack at that moment. Looking after the click would not reveal the order of
    // closing and pushing.
    connect(&navigator, &Navigator::routePushed, this,
            [&] { panelOpenAtPush = guard && navigator.contains(guard); });
    QSignalSpy pushed(&navigator, &Navigator::routePushed);

    QTest::mouseClick(entry(menu, title), Qt::LeftButton);
    QCOMPARE(pushed.count(), 1);
    QCOMPARE(pushed.first().first().toString(), route);
    QVERIFY(!panelOpenAtPush);

    // Coming back shows the holder with the panel closed.
    QCOMPARE(navigator.depth(), 2);
    // Index 0 is the holder and index 1 the new screen. A panel left open between them would make
    // the depth 3.
    QCOMPARE(navigator.routeAt(1), route);
    navigator.pop();
    QCOMPARE(navigator.top(), screen);
    QCOMPARE(navigator.depth(), 1);
}

void TestMenu::privacyPage_data() {
    QTest::addColumn<bool>("canOpen");
    QTest::newRow("opened") << true;
    QTest::newRow("cannot open") << false;
}

void TestMenu::privacyPage() {
    QFETCH(bool, canOpen);
    // Decides what the fake opener answers when asked whether it can open an address; the two rows
    // follow the two branches.
    harness->urlOpener.canOpenResult = canOpen;
    Menu* menu = openMenu();
    QVERIFY(menu);
    const QString address =
        QStringLiteral("https://127.0.0.1:%1/privacidad.php").arg(*harness->config.httpsPort);
    // Drops whatever opening the menu logged, so the checks below see only the lines that follow
    // the click.
    harness->errorLines.clear();

    QTest::mouseClick(entry(menu, QStringLiteral("Política de Privacidad")), Qt::LeftButton);
    QCOMPARE(harness->navigator().top(), screen);
    QCOMPARE(harness->navigator().depth(), 1);
    // The whole list is compared: the opener must be asked exactly once, with this address, in
    // both rows.
    QCOMPARE(harness->urlOpener.asked, QList<QUrl>{QUrl(address)});
    if (canOpen) {
        QCOMPARE(harness->urlOpener.opened, QList<QUrl>{QUrl(address)});
        QVERIFY(!harness->errorLines.contains(QStringLiteral("Could not launch ") + address));
    } else {
        // A refusal is only logged. Nothing is opened and no dialog with this title interrupts the
        // user.
        QVERIFY(harness->urlOpener.opened.isEmpty());
        QVERIFY(harness->errorLines.contains(QStringLiteral("Could not launch ") + address));
        QVERIFY(dialogsTitled(harness->navigator(), QStringLiteral("Quelvan Desktop")).isEmpty());
    }
}

void TestMenu::signingOutRemovesOnlyTheEmployee() {
    Menu* menu = openMenu();
    QVERIFY(menu);
    Navigator& navigator = harness->navigator();
    QPointer<Menu> guard(menu);
    bool panelOpen = true;
    // The placeholder differs from nullopt, the expected result, so the comparison cannot pass
    // unless the handler ran.
    std::optional<QString> userAtReplace = QStringLiteral("?");
    connect(&navigator, &Navigator::stackReplaced, this, [&] {
        panelOpen = guard && navigator.contains(guard);
        // The login screen reads the store as it opens: the removal is persistent by then.
        userAtReplace = harness->reopenedSettings()->read(keys::usuario);
    });
    QSignalSpy replaced(&navigator, &Navigator::stackReplaced);

    // Remembers where the log stood before the click. The mode line is later searched for only
    // beyond this point, so one printed earlier cannot satisfy the check.
    const qsizetype linesBefore = harness->consoleLines.size();
    QTest::mouseClick(entry(menu, QStringLiteral("Cerrar Sesión")), Qt::LeftButton);
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(replaced.first().first().toString(), QStringLiteral("/home"));
    QVERIFY(!panelOpen);
    QCOMPARE(userAtReplace, std::nullopt);
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.routeAt(0), QStringLiteral("/home"));

    auto stored = harness->reopenedSettings();
    QCOMPARE(stored->read(keys::usuario), std::nullopt);
    // This key is not in kStored, so the loop below does not cover it; signing out must keep it
    // too.
    QCOMPARE(stored->read(keys::tipo_checador), std::optional<QString>("4"));
    for (const auto& [key, value] : kStored)
        QCOMPARE(stored->read(key), std::optional<QString>(value));
    QCOMPARE(harness->credentials.items.value(QStringLiteral("password")),
             QStringLiteral("secreto"));
    // The unchanged value alone would not reveal a password that was deleted and then written
    // back; the count does.
    QCOMPARE(harness->credentials.deletes, 0);

    // The login form opens with the remembered values; it is built once the spinner has shown.
    QWidget* home = navigator.top();
    QTRY_VERIFY(home->findChild<QLineEdit*>(QStringLiteral("userField")));
    auto* user = home->findChild<QLineEdit*>(QStringLiteral("userField"));
    auto* password = home->findChild<QLineEdit*>(QStringLiteral("passwordField"));
    auto* company = home->findChild<QLineEdit*>(QStringLiteral("companyField"));
    QVERIFY(user && password && company);
    // The text is polled for because the fields may exist before the remembered values are filled
    // in.
    QTRY_COMPARE(user->text(), QStringLiteral("ana@empresa.mx"));
    QTRY_COMPARE(password->text(), QStringLiteral("secreto"));
    QCOMPARE(company->text(), QStringLiteral("77"));
    // The login screen prints the stored mode right after deciding whether a stored session
    // moves on to its screen: without an employee it stays.
    QTRY_VERIFY(
        harness->consoleLines.mid(linesBefore).contains(QStringLiteral("tipo_checador: 4")));
    QCOMPARE(navigator.routeAt(navigator.depth() - 1), QStringLiteral("/home"));
}

// An empty logo and the service's default path both give the built-in image, while a full address
// reaches the image view unchanged.
void TestMenu::headerFollowsTheHoldersDesign_data() {
    QTest::addColumn<QString>("imglogo");
    QTest::addColumn<QString>("source");
    QTest::newRow("empty") << ""
                           << ":/assets/logo.png";
    QTest::newRow("service default") << "imagenes/logo.png"
                                     << ":/assets/logo.png";
    QTest::newRow("address") << "http://127.0.0.1:9/logos/empresa.png"
                             << "http://127.0.0.1:9/logos/empresa.png";
}

void TestMenu::headerFollowsTheHoldersDesign() {
    QFETCH(QString, imglogo);
    QFETCH(QString, source);
    // Replaces the logo from kStored. It must happen before openMenu(), since the holder reads its
    // design while opening.
    harness->preferences->write(keys::imglogo, imglogo);
    Menu* menu = openMenu();
    QVERIFY(menu);
    // The stored "#123456" has no alpha part, so it reads back as fully opaque: FF followed by
    // 123456.
    QCOMPARE(menu->headerColour().rgba(), 0xFF123456u);
    QCOMPARE(childNamed<ImageView>(menu, "menuLogo")->source(), source);
    QCOMPARE(childNamed<ImageView>(menu, "menuLogo")->width(), 120);
}

void TestMenu::headerShowsDefaultsUntilTheDesignIsRead() {
    harness->app();
    // The holder asks for its design; until it arrives, the menu has the defaults.
    bool read = false;
    // Built directly with an empty design, without a holder or the navigator, so the test controls
    // when the stored design arrives.
    Menu menu(harness->context(), Diseno{});
    harness->context().session.ver_diseno(&menu, [&](const Diseno& design) {
        read = true;
        menu.setDesign(design);
    });
    // The callback must not run inside the call itself, otherwise the defaults could not be
    // observed below.
    QVERIFY(!read);
    // Written after the request, yet the new address is expected at the end: the settings are read
    // later, once the event loop runs.
    harness->preferences->write(keys::imglogo, QStringLiteral("http://127.0.0.1:9/logo.png"));
    QCOMPARE(menu.headerColour().rgba(), 0xFF033F75u);
    QCOMPARE(childNamed<ImageView>(&menu, "menuLogo")->source(),
             QStringLiteral(":/assets/logo.png"));
    // A design that finishes loading while the menu is open is shown.
    QTRY_VERIFY(read);
    // The colour now comes from kStored and the logo from the write above, so both parts of the
    // header were refreshed in the open menu.
    QCOMPARE(menu.headerColour().rgba(), 0xFF123456u);
    QCOMPARE(childNamed<ImageView>(&menu, "menuLogo")->source(),
             QStringLiteral("http://127.0.0.1:9/logo.png"));
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
