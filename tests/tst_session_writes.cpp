// Writes of the session that do not reach the disk: a sign-in, a branch choice and a sign-out
// whose settings folder was opened to other users after the start, so that the store refuses
// every write from then on. The app says so, and shows what the next start would find.

#include "app_harness.h"
#include "core/preference_keys.h"
#include "login/home.h"
#include "login/layout_sucursales.h"
#include "registration/registration_screen.h"
#include "registration/registration_view.h"
#include "ui/menu.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using Keys = QList<QPair<QString, QString>>;

namespace {
// signIn() puts the answer under this path before it clicks, so the request finds it waiting.
const QString kSignInPath = QStringLiteral("/trabenu/php/ingresar.php");
// Compared with the dialog's text in full, so a change of wording in the app has to be made here
// too. The refused sign-in and the refused branch choice share it; a refused sign-out has its own
// text, because there the employee stays signed in.
const QString kNotSaved = QStringLiteral("No se pudo guardar la sesión en este equipo. Sigue con "
                                         "la sesión iniciada hasta cerrar la aplicación, pero no "
                                         "se recordará.");
const QString kNotClosed = QStringLiteral("No se pudo cerrar la sesión: no se pudo guardar en "
                                          "este equipo. Sigue con la sesión iniciada.");

// Picks the stored keys and the steps that writesThatFailAreSaid() runs for a row.
enum class Write { SignIn, Branch, SignOut };

// A sign-in answer of employee 77 in mode 2; with `branches`, the list of the branch screen.
QByteArray signInAnswer(const QString& branches = QString()) {
    // Without branches the answer ends in "##2##0##15"; with "Centro**3**8---" it ends in
    // "##2##1##Centro**3**8---". Both values go into one arg() call, so a percent sign inside
    // `branches` is not taken for a place marker.
    return QStringLiteral("1##77###102030##18c2b2###00ff00###ff0000##imagenes/login.png##"
                          "imagenes/logo.png##2##%1##%2")
        .arg(branches.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"),
             branches.isEmpty() ? QStringLiteral("15") : branches)
        .toUtf8();
}

// Null when something other than a dialog is on top, which the test uses both to wait for a
// message and to prove there is none.
ModalDialog* topDialog(Navigator& navigator) {
    return qobject_cast<ModalDialog*>(navigator.top());
}
} // namespace

// addColumn<Write>() and QFETCH need the type known to Qt's meta-object system, and the macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Write)

class TestSessionWrites : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void writesThatFailAreSaid_data();
    void writesThatFailAreSaid();

private:
    void start(const Keys& stored);
    // Null when the top screen is not a Home or is still loading after 10 seconds.
    Home* readyHome() const;
    void signIn(const QByteArray& answer);
    void chooseBranch(bool refuse);
    void signOut(bool refuse);
    // Opens the settings folder to other users: the store refuses every write from now on.
    void refuseWrites() const;

    // Declared before the harness, so that it is destroyed after it, in the same order as in
    // cleanup().
    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<AppHarness> harness;
};

// QtTest runs this after each row, also one that failed half-way. The harness was given a
// reference to the server, so it has to go first.
void TestSessionWrites::cleanup() {
    harness.reset();
    server.reset();
}

void TestSessionWrites::writesThatFailAreSaid_data() {
    QTest::addColumn<Write>("write");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");    // empty: none
    QTest::addColumn<QString>("route");      // where the stack stands, under any message
    QTest::addColumn<QString>("user");       // the employee of this run; empty: none
    QTest::addColumn<QString>("storedUser"); // what the next start finds
    QTest::addColumn<QString>("storedMode");

    QTest::newRow("sign-in saved") << Write::SignIn << false << ""
                                   << "/sinfoto"
                                   << "77"
                                   << "77"
                                   << "2";
    // The run knows employee 77, but the disk keeps what start() stored: no user and mode 4.
    QTest::newRow("sign-in refused") << Write::SignIn << true << kNotSaved << "/sinfoto"
                                     << "77"
                                     << ""
                                     << "4";
    QTest::newRow("branch saved") << Write::Branch << false << ""
                                  << "/sinubicacion"
                                  << "77"
                                  << "77"
                                  << "3";
    // The sign-in before the choice was saved, hence the stored 77; only the mode misses its
    // change from 4 to 3.
    QTest::newRow("branch refused") << Write::Branch << true << kNotSaved << "/sinubicacion"
                                    << "77"
                                    << "77"
                                    << "4";
    QTest::newRow("sign-out saved") << Write::SignOut << false << ""
                                    << "/home"
                                    << ""
                                    << ""
                                    << "4";
    // The employee stays signed in, on their screen, as the next start would find them.
    QTest::newRow("sign-out refused") << Write::SignOut << true << kNotClosed << "/sinnada"
                                      << "42"
                                      << "42"
                                      << "4";
}

void TestSessionWrites::writesThatFailAreSaid() {
    QFETCH(Write, write);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    QFETCH(QString, route);
    QFETCH(QString, user);
    QFETCH(QString, storedUser);
    QFETCH(QString, storedMode);

    // start() dereferences the server, so it has to exist before any of the cases below.
    server = std::make_unique<ServiceServer>();
    switch (write) {
    case Write::SignIn:
        start({{keys::tipo_checador, QStringLiteral("4")}});
        if (refused)
            refuseWrites();
        signIn(signInAnswer());
        break;
    case Write::Branch:
        start({{keys::tipo_checador, QStringLiteral("4")}});
        // This sign-in may write even in the refused row; chooseBranch() closes the store only
        // once the list is up.
        signIn(signInAnswer(QStringLiteral("Centro**3**8---")));
        chooseBranch(refused);
        break;
    case Write::SignOut:
        start({{keys::usuario, QStringLiteral("42")}, {keys::tipo_checador, QStringLiteral("4")}});
        signOut(refused);
        break;
    }
    // A failed QVERIFY in a helper returns from that helper only, so the failure has to be looked
    // for here before the checks go on.
    if (QTest::currentTestFailed())
        return;

    Navigator& navigator = harness->navigator();
    // Index 0 is the bottom of the stack, so this holds with a message lying on top.
    QTRY_COMPARE(navigator.routeAt(0), route);
    if (message.isEmpty()) {
        QTRY_VERIFY(navigator.top() && navigator.routeAt(navigator.depth() - 1) == route);
        QVERIFY(!topDialog(navigator));
    } else {
        QTRY_VERIFY(topDialog(navigator));
        QCOMPARE(topDialog(navigator)->title(), QStringLiteral("Quelvan Desktop"));
        QCOMPARE(topDialog(navigator)->text(), message);
        QCOMPARE(topDialog(navigator)->button(0)->text(), QStringLiteral("Aceptar"));
        // One button only: the message informs and offers no choice.
        QVERIFY(!topDialog(navigator)->button(1));
        topDialog(navigator)->button(0)->click();
        QTRY_VERIFY(!topDialog(navigator));
        // With the message gone the expected screen is on top, so no menu or branch list was left
        // in between.
        QCOMPARE(navigator.routeAt(navigator.depth() - 1), route);
    }
    // This run goes on signed in, whatever the disk took.
    QCOMPARE(harness->preferences->text(keys::usuario), user);

    // The harness's own preferences show the running app's values, so the disk is read through
    // settings opened anew. After a refused sign-in the first give "77" and these give an empty
    // user.
    const auto next = harness->reopenedSettings();
    QCOMPARE(next->text(keys::usuario), storedUser);
    QCOMPARE(next->text(keys::tipo_checador), storedMode);
}

// The app is created without starting, so that the stored keys and the server are in place when
// start() runs.
void TestSessionWrites::start(const Keys& stored) {
    harness =
        std::make_unique<AppHarness>(AppHarness::Options{.start = false, .storedKeys = stored});
    harness->useServer(*server);
    harness->app().start();
}

Home* TestSessionWrites::readyHome() const {
    auto* home = qobject_cast<Home*>(harness->navigator().top());
    if (!home || !QTest::qWaitFor([&] { return !home->loading(); }, 10000))
        return nullptr;
    return home;
}

void TestSessionWrites::signIn(const QByteArray& answer) {
    server->on(kSignInPath).body = answer;
    Home* home = readyHome();
    QVERIFY(home);
    childNamed<QLineEdit>(home, "userField")->setText(QStringLiteral("ana"));
    childNamed<QLineEdit>(home, "passwordField")->setText(QStringLiteral("clave"));
    childNamed<QLineEdit>(home, "companyField")->setText(QStringLiteral("12"));
    childNamed<QPushButton>(home, "signInButton")->click();
    // A sign-in ends in one of two ways: the bottom route leaves "/home", as with "/sinfoto", or
    // "/home" stays and the branch list opens on top of it.
    QTRY_VERIFY(harness->navigator().routeAt(0) != QStringLiteral("/home") ||
                qobject_cast<Layout_Sucursales*>(harness->navigator().top()));
}

void TestSessionWrites::chooseBranch(bool refuse) {
    auto* branches = qobject_cast<Layout_Sucursales*>(harness->navigator().top());
    QVERIFY(branches);
    // The single branch of the answer comes with two buttons. Waiting for both also keeps the
    // index 1 below within the list.
    QTRY_COMPARE(numberedChildren<QPushButton>(branches, "branch").size(), 2);
    if (refuse)
        refuseWrites();
    numberedChildren<QPushButton>(branches, "branch")[1]->click();
}

void TestSessionWrites::signOut(bool refuse) {
    Navigator& navigator = harness->navigator();
    // The stored employee 42 makes the app open on this route instead of "/home".
    QTRY_COMPARE(navigator.routeAt(0), QStringLiteral("/sinnada"));
    auto* screen = qobject_cast<RegistrationScreen*>(navigator.at(0));
    QTRY_VERIFY(screen->findChild<RegistrationView*>(QStringLiteral("readyView")));
    QTest::mouseClick(
        childNamed<TitleBar>(childNamed<RegistrationView>(screen, "readyView"), "titleBar")
            ->leadingButton(),
        Qt::LeftButton);
    auto* menu = qobject_cast<Menu*>(navigator.top());
    QVERIFY(menu);
    // Refused as late as possible, so that the sign-out is the write that fails and not one made
    // while the screen was opening.
    if (refuse)
        refuseWrites();
    // The entry is found by its text, so its place in the menu may change. If none matches,
    // nothing is clicked and the caller's waits fail.
    for (QToolButton* entry : numberedChildren<QToolButton>(menu, "menuEntry"))
        if (entry->text() == QStringLiteral("Cerrar Sesión"))
            QTest::mouseClick(entry, Qt::LeftButton);
}

// The owner keeps full access, so the system itself would still let the app write: the refusal
// comes from the store, which objects to the access given to others. The stored values can still
// be read afterwards.
void TestSessionWrites::refuseWrites() const {
    QVERIFY(QFile::setPermissions(harness->tempPath(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ReadOther |
                                                           QFile::WriteOther | QFile::ExeOther));
}

// The test shows and clicks widgets, so it needs the application object that this macro creates.
QTEST_MAIN(TestSessionWrites)
#include "tst_session_writes.moc"
