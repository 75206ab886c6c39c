// What a screen reader and a keyboard meet on every screen, read through Qt's accessibility
// interfaces as an assistive tool reads them: the control that has the focus when a screen
// opens and the screen's title announced, Tab and Shift+Tab going round the screen's controls
// top to bottom, a name on every control and picture, the side panel keeping the focus, and
// dialogs announced as dialogs.

#include "core/notice_answer.h"
#include "core/service_client.h"
#include "information/historial.h"
#include "login/home.h"
#include "login/layout_sucursales.h"
#include "registration/avisero.h"
#include "registration_fixture.h"
#include "ui/dialog_overlay.h"
#include "ui/image_view.h"
#include "ui/menu.h"
#include "widget_lookup.h"

#include <functional>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QToolButton>

using namespace registration_test;

namespace {
// Qt creates the interface on first request and keeps ownership, so callers never delete it. An
// object with no interface gives nullptr, which is why callers check the result before reading it.
QAccessibleInterface* spoken(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// An object without an interface and one whose name is blank both give an empty string, so a test
// for emptiness catches either case.
QString nameOf(QObject* object) {
    QAccessibleInterface* face = spoken(object);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// Used in failure messages: a QLabel with the object name noticeTitle reads QLabel "noticeTitle".
// The object must not be null.
QString describe(QObject* object) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(object->metaObject()->className()), object->objectName());
}

// The widgets of `page` that Tab should stop on: shown, enabled and taking the focus by Tab.
QSet<QWidget*> tabStops(QWidget* page) {
    // A set, because this says which widgets Tab must reach while the order is checked separately.
    // The page itself is not in it, as findChildren returns descendants. A widget with a focus
    // proxy is left out, since the focus lands on the proxy instead. StrongFocus contains the
    // TabFocus bit and so counts; ClickFocus does not.
    QSet<QWidget*> stops;
    for (QWidget* widget : page->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && !widget->focusProxy() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            stops.insert(widget);
    return stops;
}

QRect rectIn(QWidget* widget, QWidget* ancestor) {
    // Positions in the ancestor's coordinates can be compared between widgets that have different
    // parents. The ancestor must really be above the widget, as mapTo requires.
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

// The roles of what a user acts on or looks at: each needs a name to be told apart.
bool isControlOrPicture(QAccessibleInterface* face) {
    static const QList<QAccessible::Role> roles = {
        QAccessible::Button,  QAccessible::PushButton,   QAccessible::CheckBox,
        QAccessible::Graphic, QAccessible::EditableText, QAccessible::List,
        QAccessible::Table,   QAccessible::ComboBox,     QAccessible::ProgressBar,
        QAccessible::Dialog,  QAccessible::Animation,    QAccessible::Link};
    // Whatever can take the focus counts even if its role is not listed, and an ImageView counts
    // by its type whatever role it reports.
    return face->state().focusable || roles.contains(face->role()) ||
           qobject_cast<ImageView*>(face->object());
}

// Every shown control and picture under `face` without a name.
void collectNameless(QAccessibleInterface* face, QStringList& nameless, int depth = 0) {
    // A hidden element is skipped with everything below it. The depth limit ends the walk on a
    // tree that is very deep or loops back on itself.
    if (!face || depth > 40 || face->state().invisible)
        return;
    if (isControlOrPicture(face) && face->text(QAccessible::Name).trimmed().isEmpty())
        nameless << describe(face->object());
    // The walk goes on below a nameless element too, so one run lists all the failures it can
    // reach instead of stopping at the first.
    for (int i = 0; i < face->childCount(); ++i)
        collectNameless(face->child(i), nameless, depth + 1);
}

// The day given to the history screen; the title expected in screenRows() spells out the same
// date, so the two must change together.
const QString kDay = QStringLiteral("2024-03-05");

QByteArray historyAnswer() {
    const QJsonObject record{{QStringLiteral("id"), QStringLiteral("17")},
                             {QStringLiteral("nombre"), QStringLiteral("Ana")},
                             {QStringLiteral("fecha"), QStringLiteral("05/03/2024")},
                             {QStringLiteral("colre"), QStringLiteral("#C62828")},
                             {QStringLiteral("registro"), QStringLiteral("Entrada")},
                             {QStringLiteral("hora"), QStringLiteral("09:00")},
                             {QStringLiteral("coldif"), QStringLiteral("#2E7D32")},
                             {QStringLiteral("diferencia"), QStringLiteral("-00:05")},
                             {QStringLiteral("sucursal"), QStringLiteral("Centro")},
                             {QStringLiteral("direccion"), QStringLiteral("Av. Juárez 10")}};
    // The record is wrapped in an array: the history answer is a list, here with a single entry.
    return QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact);
}

QByteArray profileAnswer() {
    QJsonObject profile;
    for (const char* key : {"imagen", "nombre", "idquelvan", "puesto", "correo", "telmovil",
                            "telfijo", "pais", "estado", "ciudad", "direccion"})
        profile.insert(QLatin1String(key), QStringLiteral("x"));
    // The loop has already stored "x" under this key and insert() replaces it, so this line has to
    // stay after the loop for the profile to have an empty picture address.
    profile.insert(QStringLiteral("imagen"), QString());
    return QJsonDocument(profile).toJson(QJsonDocument::Compact);
}
} // namespace

// Three of the tests run over the same table from screenRows(), once per screen; the side panel
// and dialog tests bring their own tables. Each row builds its own server and app through
// openScreen(), so no focus or stored value carries over from one row to the next.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void screenOpensOnItsFirstControl_data();
    void screenOpensOnItsFirstControl();
    void tabGoesRoundTheScreenTopToBottom_data();
    void tabGoesRoundTheScreenTopToBottom();
    void everyControlAndPictureIsNamed_data();
    void everyControlAndPictureIsNamed();
    void sidePanelKeepsTheFocus_data();
    void sidePanelKeepsTheFocus();
    void dialogsAreAnnouncedAsDialogs_data();
    void dialogsAreAnnouncedAsDialogs();

private:
    void screenRows();
    // Opens the screen a row names and waits until its content is there; nullptr on failure.
    QWidget* openScreen(const QString& screen);
    // Opens the screen of the test's row and waits until its first control has the focus.
    QWidget* openOnItsFirstControl();
    // Reads the focus inside the app's window, and is nullptr when no widget has it. It needs a
    // harness, so it can be called only after openScreen() has built one.
    QWidget* focused() const { return harness->view.focusWidget(); }
    QWidget* pushOverHome(const QString& usuario, const std::function<QWidget*()>& make);

    // The server is declared before the harness, so that on destruction too the app goes first and
    // the server it talks to goes last.
    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<AppHarness> harness;
};

void TestAccessibility::cleanup() {
    // Runs after each row, also after a failed one. The app is taken down while its server still
    // exists; resetting a pointer that was never filled does nothing.
    harness.reset();
    server.reset();
}

// Each screen: what has the focus once it has opened, and the title it is announced by.
void TestAccessibility::screenRows() {
    // The values streamed into each row must follow the order of these columns, and the tests
    // fetch them by these names.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("firstControl");
    QTest::addColumn<QString>("title");
    QTest::newRow("login form") << "/home"
                                << "userField"
                                << "Inicio de sesión";
    // Names without a leading slash are not routes: openScreen() recognises them and builds those
    // screens by hand with sample data.
    QTest::newRow("branch list") << "branches"
                                 << "branch0"
                                 << "Selecciona una Sucursal";
    // The four registration routes share their first control and title, so a loop makes the rows,
    // with names such as "registration /completo".
    for (const QString& route : {QStringLiteral("/completo"), QStringLiteral("/sinfoto"),
                                 QStringLiteral("/sinubicacion"), QStringLiteral("/sinnada")})
        QTest::newRow(qPrintable(QStringLiteral("registration ") + route))
            << route << "menuButton"
            << "Registro de asistencia";
    // This is the object name Qt gives the table inside its calendar widget: the focus is expected
    // on that inner table, not on the widget around it.
    QTest::newRow("calendar") << "/calendario"
                              << "qt_calendar_calendarview"
                              << "Calendario";
    QTest::newRow("history") << "history"
                             << "list"
                             << "Historial del día 2024-03-05";
    QTest::newRow("profile") << "/perfil"
                             << "content"
                             << "Perfil";
    QTest::newRow("benefits") << "/beneficios"
                              << "menuButton"
                              << "Beneficios";
    QTest::newRow("notice") << "notice"
                            << "noticeCloseButton"
                            << "Aviso del día";
}

QWidget* TestAccessibility::pushOverHome(const QString& usuario,
                                         const std::function<QWidget*()>& make) {
    // A stored employee whose mode ("9") opens nothing keeps the login screen beneath.
    harness = std::make_unique<AppHarness>(AppHarness::Options{
        .storedKeys = {{keys::usuario, usuario}, {keys::tipo_checador, QStringLiteral("9")}}});
    // The server is set before the app is brought up and shown, so requests made while the first
    // screen opens already go to the test server.
    harness->useServer(*server);
    harness->app();
    harness->view.show();
    // Qt reports a widget as focused only in the active window, so the focus checks would fail if
    // the test went on before activation.
    if (!QTest::qWaitForWindowActive(&harness->view))
        return nullptr;
    // As the app opens it, over a login screen that has read its stored values.
    auto* home = qobject_cast<Home*>(harness->navigator().top());
    // If the stored values had led to some other screen, the cast gives nullptr and the wait is
    // skipped. Otherwise the login screen has five seconds to finish loading.
    if (!home || !QTest::qWaitFor([home] { return !home->loading(); }, 5000))
        return nullptr;
    // The screen is made this late because the callbacks read harness->context(), and the harness
    // has just been created above. Once pushed, the screen belongs to the navigator; the caller
    // gets a plain pointer to look at.
    QWidget* screen = make();
    harness->navigator().pushScreen(screen);
    return screen;
}

QWidget* TestAccessibility::openScreen(const QString& screen) {
    // Both answers are in place before the app exists, whichever screen is asked for; a screen
    // that needs neither leaves them unused.
    server = std::make_unique<ServiceServer>();
    server->on(paths::history).body = historyAnswer();
    server->on(paths::profileData).body = profileAnswer();
    if (screen == QLatin1String("branches"))
        return pushOverHome(QStringLiteral("77"), [this] {
            // Splitting at the dashes gives two branches, "Centro**3**8" and "Norte**2**9", so the
            // list has more than one control for Tab to visit.
            return new Layout_Sucursales(harness->context(),
                                         QStringLiteral("Centro**3**8---Norte**2**9").split("---"));
        });
    if (screen == QLatin1String("history"))
        return pushOverHome(QStringLiteral("E-204"),
                            [this] { return new Historial(harness->context(), kDay); });
    if (screen == QLatin1String("notice"))
        return pushOverHome(QStringLiteral("E-204"), [this] {
            // The fields go in the order title colour, band colour, title, message. The title has
            // to equal the one expected in the "notice" rows.
            return new Avisero(harness->context(),
                               Notice{QStringLiteral("#FFFFFF"), QStringLiteral("#033F75"),
                                      QStringLiteral("Aviso del día"),
                                      QStringLiteral("<p>Hoy cerramos a las <b>6</b>.</p>")});
        });
    AppHarness::Options options{.start = false};
    // The login form opens with nothing stored. The other routes get an employee, a branch and the
    // mode code that belongs to the route.
    if (screen != QLatin1String("/home"))
        options.storedKeys = {{keys::usuario, QStringLiteral("42")},
                              {keys::tipo_checador, mode_routes::codeOf(screen)},
                              {keys::sucursal, QStringLiteral("7")}};
    harness = std::make_unique<AppHarness>(options);
    harness->useServer(*server);
    harness->app();
    harness->view.show();
    if (!QTest::qWaitForWindowActive(&harness->view))
        return nullptr;
    return harness->navigator().replaceRoute(screen);
}

// QFETCH reads the row of the test that is running, so this works only for tests whose table comes
// from screenRows(). It returns nullptr instead of using QVERIFY, which needs a function without a
// return value; each caller verifies the result.
QWidget* TestAccessibility::openOnItsFirstControl() {
    QFETCH(QString, screen);
    QFETCH(QString, firstControl);
    QWidget* page = openScreen(screen);
    // The content may depend on answers from the server, so the focus gets up to ten seconds to
    // arrive. A null page ends the check without waiting.
    const bool opened =
        page && QTest::qWaitFor(
                    [&] { return focused() && focused()->objectName() == firstControl; }, 10000);
    // Says where the focus really was, since the caller's QVERIFY would report just a null page.
    if (!opened)
        qWarning("%s opened with the focus on %s", qPrintable(screen),
                 qPrintable(focused() ? describe(focused()) : QStringLiteral("nothing")));
    return opened ? page : nullptr;
}

void TestAccessibility::screenOpensOnItsFirstControl_data() {
    screenRows();
}

void TestAccessibility::screenOpensOnItsFirstControl() {
    QFETCH(QString, title);
    QWidget* page = openOnItsFirstControl();
    QVERIFY(page);
    // Several screens have a control called "menuButton", so the matching name is not enough: the
    // focused widget must lie inside this page.
    QVERIFY2(page->isAncestorOf(focused()), qPrintable(describe(focused())));
    QAccessibleInterface* face = spoken(focused());
    QVERIFY(face);
    QTRY_VERIFY(face->state().focused);
    QVERIFY2(!face->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(describe(focused())));

    // The screen is named by its title.
    QCOMPARE(nameOf(page), title);
}

void TestAccessibility::tabGoesRoundTheScreenTopToBottom_data() {
    screenRows();
}

// Tab from the first control goes through the screen's controls top to bottom (left to right
// within a row) and back to where it started; Shift+Tab goes the same way back.
void TestAccessibility::tabGoesRoundTheScreenTopToBottom() {
    QWidget* page = openOnItsFirstControl();
    QVERIFY(page);
    QWidget* start = focused();
    // The starting control is in the list from the beginning. With controls A, B and C, two
    // presses add B and C, and the third returns to A and ends the loop.
    QList<QWidget*> forward{start};
    // The limit ends the test when Tab never returns to the start. It also means a screen can have
    // at most 60 stops; raise it if one grows beyond that.
    for (int presses = 0; presses < 60; ++presses) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY2(focused() && page->isAncestorOf(focused()),
                 qPrintable(
                     QStringLiteral("Tab left the screen after %1").arg(describe(forward.last()))));
        if (focused() == start)
            break;
        // Catches a smaller loop that leaves out the start: for A, B, C, B it fails at the second
        // B instead of pressing on to the limit.
        QVERIFY2(!forward.contains(focused()), qPrintable(describe(focused())));
        forward << focused();
    }
    QCOMPARE(focused(), start);
    // Compared as sets, this fails both when Tab misses a control it should reach and when it
    // stops on one it should not.
    QCOMPARE(QSet<QWidget*>(forward.cbegin(), forward.cend()), tabStops(page));

    // The order read from the top of the screen: the cycle starts at the topmost control.
    QList<QWidget*> order = forward;
    // The first focus need not be on the topmost control. If the cycle was recorded as B, C, A and
    // A is highest, rotating gives A, B, C without changing who follows whom. Among equal tops the
    // earliest in the cycle is taken.
    const auto topmost = std::min_element(order.begin(), order.end(), [page](auto* a, auto* b) {
        return rectIn(a, page).top() < rectIn(b, page).top();
    });
    std::rotate(order.begin(), topmost, order.end());
    for (qsizetype i = 1; i < order.size(); ++i) {
        const QRect before = rectIn(order[i - 1], page);
        const QRect now = rectIn(order[i], page);
        // With the previous control at rows 100 to 139, one at 20 to 59 lies wholly above it and
        // fails. One at 120 to 159 overlaps it and counts as the same row, where it fails only if
        // it lies wholly to the left.
        const bool above = now.bottom() < before.top();
        const bool sameRow = now.top() <= before.bottom() && before.top() <= now.bottom();
        QVERIFY2(!above && !(sameRow && now.right() < before.left()),
                 qPrintable(describe(order[i]) + QStringLiteral(" comes after ") +
                            describe(order[i - 1])));
    }

    QList<QWidget*> backward{start};
    // One press per control must bring the focus exactly back to the start. The start is already
    // the first entry, so it is not added again.
    for (qsizetype presses = 0; presses < forward.size(); ++presses) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        if (focused() != start)
            backward << focused();
    }
    QCOMPARE(focused(), start);
    // For A, B, C, Shift+Tab records A, C, B. Reversing everything after the first entry gives A,
    // B, C, which can be compared with the forward list.
    std::reverse(backward.begin() + 1, backward.end());
    QCOMPARE(backward, forward);
}

void TestAccessibility::everyControlAndPictureIsNamed_data() {
    screenRows();
}

void TestAccessibility::everyControlAndPictureIsNamed() {
    QWidget* page = openOnItsFirstControl();
    QVERIFY(page);
    QStringList nameless;
    // The walk begins at the page itself, so a page whose role needs a name is checked along with
    // its contents. Waiting for the first control beforehand ensures there is content to walk
    // through.
    collectNameless(spoken(page), nameless);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
}

void TestAccessibility::sidePanelKeepsTheFocus_data() {
    // This table has its own column, so the test calls openScreen() directly and waits for the
    // menu button itself.
    QTest::addColumn<QString>("holder");
    QTest::newRow("registration, start edge") << "/sinnada";
    QTest::newRow("benefits, end edge") << "/beneficios";
}

// The open panel holds the focus: Tab and Shift+Tab go round its four entries and never reach
// the holder's menu button beneath it.
void TestAccessibility::sidePanelKeepsTheFocus() {
    QFETCH(QString, holder);
    QWidget* page = openScreen(holder);
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(focused() && focused()->objectName() == "menuButton", 10000);
    // The panel is opened by keyboard, as a user who relies on the focus would do it.
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_VERIFY(qobject_cast<Menu*>(harness->navigator().top()));
    auto* menu = qobject_cast<Menu*>(harness->navigator().top());
    const QList<QToolButton*> entries = numberedChildren<QToolButton>(menu, "menuEntry");
    // Checked before the entries are indexed and before their count is used as a divisor.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(focused(), entries[0]);
    QCOMPARE(nameOf(menu), QStringLiteral("Menú"));

    // Eight presses for four entries make two full rounds: press 4 wraps to entry 0 and press 5
    // reaches entry 1 again. The focus ends on entry 0, where the backward round starts.
    for (int round = 1; round <= 2 * int(entries.size()); ++round) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), entries[round % entries.size()]);
    }
    for (int round = 1; round <= int(entries.size()); ++round) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        // Backwards from entry 0, the first press gives (4 - 1) % 4 = 3 and the fourth gives 0 % 4
        // = 0, back at the start.
        QCOMPARE(focused(), entries[(entries.size() - round) % entries.size()]);
    }
}

void TestAccessibility::dialogsAreAnnouncedAsDialogs_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    // An empty description means that the row does not check one.
    QTest::addColumn<QString>("description");
    QTest::newRow("message") << "message"
                             << "Quelvan Desktop"
                             << "El registro no se guardó; vuelve a intentarlo más tarde";
    QTest::newRow("loading overlay") << "loading"
                                     << "Cargando" << QString();
    QTest::newRow("notice") << "notice"
                            << "Aviso del día" << QString();
}

void TestAccessibility::dialogsAreAnnouncedAsDialogs() {
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QWidget* shown = nullptr;
    if (dialog == QLatin1String("notice")) {
        shown = openScreen(dialog);
    } else {
        // The screen beneath must have settled with the focus on its menu button first; the check
        // at the end then shows that the dialog took the focus over.
        QVERIFY(openScreen(QStringLiteral("/sinnada")));
        QTRY_VERIFY_WITH_TIMEOUT(focused() && focused()->objectName() == "menuButton", 10000);
        if (dialog == QLatin1String("loading")) {
            harness->overlay().showLoading();
            // The overlay belongs to the harness and is there before it is shown, so its address
            // is taken instead of a new widget's.
            shown = &harness->overlay();
        } else {
            // The description column serves as the message text here and is expected back as the
            // accessible description.
            shown = showModalDialog(harness->navigator(), kAppTitle, description,
                                    {QStringLiteral("Aceptar")}, Navigator::OutsideClick::Ignored);
        }
    }
    QVERIFY(shown);
    QAccessibleInterface* face = spoken(shown);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Dialog);
    QCOMPARE(face->text(QAccessible::Name), name);
    if (!description.isEmpty())
        QCOMPARE(face->text(QAccessible::Description), description);
    // The focus is inside the dialog, on something named.
    QTRY_VERIFY(focused() && (focused() == shown || shown->isAncestorOf(focused())));
    // Naming the dialog is not enough: the element the focus lands on inside it is read out too,
    // so it needs a name of its own.
    QVERIFY2(!nameOf(focused()).isEmpty(), qPrintable(describe(focused())));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
