// The one screen stack: its verbs, back requests, and the input barriers of dialogs and the
// loading overlay.

#include "ui/dialog_overlay.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/shell.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A page with one button, named after the page.
class Page : public QWidget {
public:
    // The button's object name is the page name plus "Button", so page "A" holds "AButton", which
    // tests look up through the shell.
    explicit Page(const QString& name) {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(name, this);
        button->setObjectName(name + QStringLiteral("Button"));
        layout->addWidget(button);
    }
    // A child of the page and deleted with it. Tests send keys to it to act as a focused control
    // inside the page.
    QPushButton* button;
};

// Claims each back request by returning true, so the navigator must leave the stack alone. The
// counter shows how many requests arrived.
class HandlingPage : public Page, public BackHandler {
public:
    using Page::Page;
    int requests = 0;
    bool handleBackRequest(BackInput) override {
        ++requests;
        return true;
    }
};

// Writes the stack from bottom to top as one string. With page A, dialog d and full-screen page N
// it gives "A~,d~,N", because N covers both entries below it.
QString describe(const Navigator& navigator) {
    QStringList names;
    for (int i = 0; i < navigator.depth(); ++i) {
        QWidget* entry = navigator.at(i);
        QString name = entry->objectName();
        // An entry counts as hidden if either it or the widget that holds it is not visible. Qt
        // reports a widget as visible only when its ancestors are too, so the shell must be shown
        // first, or each name would get the mark.
        if (!entry->parentWidget()->isVisible() || !entry->isVisible())
            name += QLatin1Char('~'); // hidden beneath a page
        names << name;
    }
    return names.join(QLatin1Char(','));
}
} // namespace

class TestNavigator : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A new shell for each test function and data row, so each starts with a stack of its own.
        // cleanup() deletes it.
        shell = new Shell;
        shell->resize(950, 750);
        shell->show();
        // Visibility and focus are only meaningful once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(shell));
    }
    void cleanup() { delete shell; }

    void verbs_data();
    void verbs();
    void routesCreateAFreshScreenEachTime();
    void backRequests_data();
    void backRequests();
    void aScreenCanHandleBackRequestsItself();
    void dismissingWithNothingShownDoesNothing();
    void overlayBlocksClicksAndKeys();
    void dialogBarrierBlocksThePageBeneath();
    void dismissibleBarrierClosesOnAnOutsideClick();

private:
    Navigator& nav() { return shell->navigator(); }
    // Runs a script of verbs: "page A", "full F", "dialog D", "panel P", "pop", "replace R",
    // "remove X".
    void run(const QStringList& script);

    Shell* shell = nullptr;
};

// Steps act on the stack as it stands, so a test may call this again to continue from an earlier
// script. A verb that matches no branch is skipped silently, so a misspelt one shows up only as an
// unexpected stack.
void TestNavigator::run(const QStringList& script) {
    QHash<QString, Navigator::Factory> routes;
    // Only R and S are registered as routes, so "replace" and "push" should name one of these. The
    // factory copies the name, because it is called after the loop variable is gone.
    for (const QString& name : {QStringLiteral("R"), QStringLiteral("S")})
        routes.insert(name, [name] { return new Page(name); });
    nav().setRoutes(routes);
    for (const QString& step : script) {
        // "page A" splits into the verb "page" and the name "A"; "pop" has no second part and
        // leaves the name empty.
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1, 1);
        if (verb == QLatin1String("page")) {
            nav().pushScreen(new Page(name));
        } else if (verb == QLatin1String("full")) {
            nav().pushFullScreenDialog(new Page(name));
        } else if (verb == QLatin1String("dialog")) {
            auto* dialog =
                new ModalDialog(name, QStringLiteral("texto"), {QStringLiteral("Aceptar")});
            // The title is not the object name, and describe() prints the latter, so it has to be
            // set here.
            dialog->setObjectName(name);
            nav().showDialog(dialog, Navigator::OutsideClick::Ignored);
        } else if (verb == QLatin1String("panel")) {
            auto* panel = new Page(name);
            nav().showPanel(panel, Qt::LeftEdge);
        } else if (verb == QLatin1String("pop")) {
            nav().pop();
        } else if (verb == QLatin1String("replace")) {
            nav().replaceRoute(name);
        } else if (verb == QLatin1String("push")) {
            nav().pushRoute(name);
        } else if (verb == QLatin1String("remove")) {
            // Searches from the bottom and takes the first entry with that name. The loop stops
            // after the removal, since the stack it was walking has changed.
            for (int i = 0; i < nav().depth(); ++i)
                if (nav().at(i)->objectName() == name) {
                    nav().remove(nav().at(i));
                    break;
                }
        }
    }
}

void TestNavigator::verbs_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("stack"); // bottom to top; "~" marks an entry hidden beneath a page

    QTest::newRow("push pages") << QStringList{"page A", "page B"} << "A~,B";
    QTest::newRow("a dialog shows above its page") << QStringList{"page A", "dialog d"} << "A,d";
    QTest::newRow("a page above a dialog covers it")
        << QStringList{"page A", "dialog d", "full N"} << "A~,d~,N";
    QTest::newRow("popping the page shows the dialog again")
        << QStringList{"page A", "dialog d", "full N", "pop"} << "A,d";
    // Replacing clears the whole stack, pages as well as dialogs: A, d, B and e all go and only R
    // is left.
    QTest::newRow("replace drops the dialogs below")
        << QStringList{"page A", "dialog d", "page B", "dialog e", "replace R"} << "R";
    QTest::newRow("push route") << QStringList{"page A", "push S"} << "A~,S";
    // Both pops find a single entry and do nothing, so the shell is never left without a page.
    QTest::newRow("the last entry is never popped") << QStringList{"page A", "pop", "pop"} << "A";
    QTest::newRow("panel over a page") << QStringList{"page A", "panel P"} << "A,P";
    // Removing an entry from the middle must not uncover what lies below it: B stays on top and A
    // stays hidden.
    QTest::newRow("a dialog closed from beneath a page")
        << QStringList{"page A", "dialog d", "page B", "remove d"} << "A~,B";
    QTest::newRow("two dialogs") << QStringList{"page A", "dialog d", "dialog e", "pop"} << "A,d";
}

void TestNavigator::verbs() {
    QFETCH(QStringList, script);
    QFETCH(QString, stack);
    run(script);
    QCOMPARE(describe(nav()), stack);
}

void TestNavigator::routesCreateAFreshScreenEachTime() {
    run({"replace R"});
    // Kept only to compare addresses. The second replacement may destroy this screen, so the
    // pointer must not be dereferenced afterwards.
    QWidget* first = nav().top();
    // Created after the first replacement, so it counts only the second one.
    QSignalSpy replaced(&nav(), &Navigator::stackReplaced);
    run({"replace R"});
    QVERIFY(nav().top() != first);
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(replaced.first().first().toString(), QStringLiteral("R"));
    QCOMPARE(nav().depth(), 1);
    QCOMPARE(nav().routeAt(0), QStringLiteral("R"));
}

// The last column is the stack after one Escape, in the notation of describe(). Pages and panels
// close, except the root page; a dialog shown with OutsideClick::Ignored stays.
void TestNavigator::backRequests_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("after");

    QTest::newRow("a page with a back control pops") << QStringList{"page A", "page B"} << "A";
    QTest::newRow("the root page stays") << QStringList{"page A"} << "A";
    QTest::newRow("a full-screen dialog page closes") << QStringList{"page A", "full F"} << "A";
    QTest::newRow("a dialog that only its buttons close ignores it")
        << QStringList{"page A", "dialog d"} << "A,d";
    QTest::newRow("the open panel closes") << QStringList{"page A", "panel P"} << "A";
}

void TestNavigator::backRequests() {
    QFETCH(QStringList, script);
    QFETCH(QString, after);
    run(script);
    // The key goes to the top entry, as it would if that entry had the focus.
    QTest::keyClick(nav().top(), Qt::Key_Escape);
    QCOMPARE(describe(nav()), after);
}

void TestNavigator::aScreenCanHandleBackRequestsItself() {
    run({"page A"});
    auto* page = new HandlingPage(QStringLiteral("H"));
    nav().pushScreen(page);
    // Escape and Alt+Left are both back requests. They are sent to the button inside the page, so
    // they must also work from a child control, and the count of 2 shows that each one reached the
    // handler.
    QTest::keyClick(page->button, Qt::Key_Escape);
    QTest::keyClick(page->button, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(page->requests, 2);
    QCOMPARE(describe(nav()), QStringLiteral("A~,H"));
}

void TestNavigator::dismissingWithNothingShownDoesNothing() {
    run({"page A"});
    QVERIFY(!shell->overlay().isShowing());
    // Dismissing with no items must be harmless and must not bring the overlay up.
    shell->overlay().dismissTop();
    QVERIFY(!shell->overlay().isShowing());
    // Loading items are counted, not merged: two calls give two items, and the overlay hides only
    // after the second dismissal. Each showLoading() therefore needs a dismissal of its own.
    shell->overlay().showLoading();
    shell->overlay().showLoading();
    QCOMPARE(shell->overlay().itemCount(), 2);
    shell->overlay().dismissTop();
    QCOMPARE(shell->overlay().itemCount(), 1);
    QVERIFY(shell->overlay().isVisible());
    shell->overlay().dismissTop();
    QVERIFY(!shell->overlay().isVisible());
}

void TestNavigator::overlayBlocksClicksAndKeys() {
    run({"page A"});
    auto* button = shell->findChild<QPushButton*>(QStringLiteral("AButton"));
    QVERIFY(button);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // With the focus here, Space would normally press the button, so the key check really depends
    // on the overlay.
    button->setFocus();
    shell->overlay().showLoading();

    // These events are addressed to the button itself, not to the overlay above it, so covering
    // the page is not enough; input to the widgets beneath has to be stopped as well.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Escape); // no back request while the overlay is up
    QCOMPARE(clicked.size(), 0);

    shell->overlay().dismissTop();
    // The same click gets through once the overlay is gone, which shows that nothing else was
    // holding it back.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
}

void TestNavigator::dialogBarrierBlocksThePageBeneath() {
    run({"page A"});
    auto* button = shell->findChild<QPushButton*>(QStringLiteral("AButton"));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Button indexes start at 0, so -1 means that no button has been reported yet.
    int pressed = -1;
    ModalDialog* dialog =
        showModalDialog(nav(), QStringLiteral("Quelvan Desktop"), QStringLiteral("Hola"),
                        {QStringLiteral("Aceptar")}, Navigator::OutsideClick::Ignored,
                        [&](int index) { pressed = index; });
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.size(), 0);
    // An outside click does not close a dialog that only its buttons close.
    QTest::mouseClick(nav().activeLayer(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(nav().contains(dialog));

    // Pressing the dialog's only button reports its index, 0, and also closes the dialog without
    // further help from the callback.
    QTest::keyClick(dialog->button(0), Qt::Key_Space);
    QCOMPARE(pressed, 0);
    QVERIFY(!nav().contains(dialog));
}

void TestNavigator::dismissibleBarrierClosesOnAnOutsideClick() {
    run({"page A"});
    bool called = false;
    ModalDialog* dialog = showModalDialog(
        nav(), QStringLiteral("Permiso requerido"), QStringLiteral("texto"), {QStringLiteral("Ok")},
        Navigator::OutsideClick::Closes, [&](int) { called = true; });
    // The point lies near the top left corner of the active layer, which is the barrier around the
    // dialog and not the dialog itself.
    QTest::mouseClick(nav().activeLayer(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!nav().contains(dialog));
    // Closing this way does not run the callback, so a caller must not count on it to learn that
    // the dialog has gone.
    QVERIFY(!called);
}

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
