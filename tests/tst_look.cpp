// The app's keyboard use and look on a desktop whose own palette is dark: where the caret starts
// on the login form, what Enter and Escape do in the dialogs, dialog texts and the remember text
// that read on what lies beneath them, and screens that leave nothing of the see-through main
// window unpainted, with their controls in top-to-bottom tab order and named for a screen reader;
// last, a sign-in and an entry from the keyboard alone.

#include "app/routes.h"
#include "core/service_client.h"
#include "host/qt_screen_service.h"
#include "host/qt_window_service.h"
#include "login/home.h"
#include "registration/camera_box.h"
#include "registration/image_button.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "ui/dialog_overlay.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "widget_lookup.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>

using namespace registration_test;
using Keys = QList<QPair<QString, QString>>;

namespace {

// A desktop in dark mode: light texts on dark windows, fields and buttons.
QPalette darkDesktopPalette() {
    // This constructor derives the remaining roles from a button and a window colour. The roles
    // the tests depend on are then set one by one, for the active, inactive and disabled groups
    // alike.
    QPalette palette(QColor(0xFF353535), QColor(0xFF202020));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::BrightText, QPalette::PlaceholderText})
        palette.setColor(role, QColor(0xFFF0F0F0));
    palette.setColor(QPalette::Window, QColor(0xFF202020));
    palette.setColor(QPalette::Base, QColor(0xFF2A2A2A));
    palette.setColor(QPalette::Button, QColor(0xFF353535));
    return palette;
}

// Turns a rectangle in widget coordinates into pixels of a grabbed image. At a ratio of 2, a 20 by
// 10 area at (10, 5) becomes 40 by 20 at (20, 10). Clipping to the image keeps the pixel loops in
// range, and an area wholly outside gives an empty rectangle over which they do not run.
QRect imageRect(const QImage& image, const QRect& logical) {
    const qreal ratio = image.devicePixelRatio();
    const QRect scaled(QPoint(int(logical.left() * ratio), int(logical.top() * ratio)),
                       logical.size() * ratio);
    return scaled.intersected(image.rect());
}

// The colour most pixels of `area` have: the background a text is drawn on.
QColor dominantColour(const QImage& image, const QRect& area) {
    // Counts exact colours, so the smooth edges of glyphs scatter over many entries while the flat
    // background gathers in one. Between equal counts the hash order decides.
    QHash<QRgb, int> counts;
    const QRect r = imageRect(image, area);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), best = it.key();
    // Alpha is kept. An empty area gives 0, which is fully transparent black.
    return QColor::fromRgba(best);
}

// The strongest contrast that any pixel of `area` makes with `background`: for a text, the
// contrast of its glyphs' cores.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background) {
    // 1 is the lowest ratio two colours can have, so an empty area stays at 1 and fails the 4.5
    // limit of the tests. The maximum is taken because edge pixels are blends of text and
    // background and would pull an average down.
    double best = 1;
    const QRect r = imageRect(image, area);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = qMax(best, theme::contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    return best;
}

// The origin is mapped up through the parents, since a widget's own geometry counts from its
// direct parent. `ancestor` must be a parent of `widget`, however far up.
QRect rectIn(QWidget* widget, QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The controls that Tab reaches on `page`, in the order it reaches them.
QList<QWidget*> tabChain(QWidget* page) {
    QList<QWidget*> chain;
    QWidget* widget = page;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at
    // `page`. The bound stops it should the ring not lead back there.
    for (int guard = 0; guard < 5000; ++guard) {
        widget = widget->nextInFocusChain();
        if (!widget || widget == page)
            break;
        // The ring also holds widgets outside the page, hidden ones and plain containers. Testing
        // the TabFocus bit accepts StrongFocus, which includes it, and leaves out ClickFocus,
        // which does not.
        if (page->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            chain << widget;
    }
    return chain;
}

QString describe(QWidget* widget) {
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}
} // namespace

// Each test builds its own harness, directly or through openHome and openRegistration, then sends
// keys to focused() or grabs the widgets and measures pixels. Both helpers return null when a
// screen does not become ready, so callers verify the pointer before using it.
class TestLook : public QObject {
    Q_OBJECT

private slots:
    // Every test starts on a dark desktop; the app sets its own palette when it starts.
    void init() { QApplication::setPalette(darkDesktopPalette()); }
    void cleanup();

    void caretStartsInTheFirstEmptyField_data();
    void caretStartsInTheFirstEmptyField();
    void dialogKeys_data();
    void dialogKeys();
    void enterAndEscapeInTheRegistrationDialogs_data();
    void enterAndEscapeInTheRegistrationDialogs();
    void dialogTextsReadOnTheirCard_data();
    void dialogTextsReadOnTheirCard();
    void calendarReadsUnderADarkDesktop();
    void rememberTextReadsOnTheCompanyColour_data();
    void rememberTextReadsOnTheCompanyColour();
    void readableOnPicksTheStrongerContrast_data();
    void readableOnPicksTheStrongerContrast();
    void everyRouteIsOpaqueOrderedAndNamed();
    void keptIconDrawingsMatchTheirSvg_data();
    void keptIconDrawingsMatchTheirSvg();
    void oneDrawingIsOneIcon();
    void keyboardOnlySignInAndEntry();

private:
    // Opens a registration screen of the mode that `route` names, against a server that
    // accepts every record, and waits until a tap can work.
    RegistrationScreen* openRegistration(const QString& route);
    // `stored` fills the key store and `password` the credential store. A server made beforehand
    // is put to use; without one the form opens on its own. Returns once the form has finished
    // loading.
    Home* openHome(const Keys& stored, const QString& password = {});
    // Where a key press from the keyboard goes: the window's focus widget.
    QWidget* focused() const { return harness->view.focusWidget(); }

    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<AppHarness> harness;
};

void TestLook::cleanup() {
    // The harness was given the server by reference, so it is taken down while the server still
    // exists.
    harness.reset();
    server.reset();
}

RegistrationScreen* TestLook::openRegistration(const QString& route) {
    server = std::make_unique<ServiceServer>();
    // These two answers are the ones that let a record end in the success message.
    server->on(paths::uploadMedia).body = "1";
    server->on(paths::notice).body = R"({"respuesta":"0"})";
    harness = harnessFor(route, {{keys::sucursal, QStringLiteral("7")},
                                 {keys::nsucursal, QStringLiteral("Centro")}});
    harness->useServer(*server);
    RegistrationScreen* screen = openRoute(*harness, route);
    if (!screen || !QTest::qWaitFor([screen] {
            return screen->findChild<RegistrationView*>("readyView") != nullptr;
        }))
        return nullptr;
    // The position arrives on its own after the view is ready. A tap before it would test the
    // waiting for a position and not the dialogs.
    if (screen->mode().location &&
        !QTest::qWaitFor([screen] { return screen->state().hasPosition; }))
        return nullptr;
    if (screen->mode().photo) {
        // The camera that the tap uses: the first one listed, opened as the next redraw would.
        if (!QTest::qWaitFor([screen] { return screen->state().cameraId.has_value(); }))
            return nullptr;
        auto* preview =
            qobject_cast<FakeCameraPreview*>(childNamed<CameraPreview>(screen, "cameraPreview"));
        // Setting another camera id makes the preview open a new controller. When the id is
        // already the right one no new controller comes, and waiting for one would run into the
        // timeout.
        const bool reopens = preview->cameraId != *screen->state().cameraId;
        // A QPointer turns null if the old controller is deleted meanwhile, so the comparison
        // below never reads a dangling pointer.
        const QPointer<FakeCameraController> before = preview->controller;
        preview->setCameraId(*screen->state().cameraId);
        // Three things must hold: a controller exists, it is the new one if the camera changed,
        // and the screen has taken over that same controller. Until the last holds, a tap would
        // still reach the earlier one.
        if (!QTest::qWaitFor([screen, preview, reopens, before] {
                return preview->controller && (!reopens || preview->controller != before) &&
                       screen->state().macOSController == preview->controller;
            }))
            return nullptr;
    }
    return screen;
}

Home* TestLook::openHome(const Keys& stored, const QString& password) {
    harness = std::make_unique<AppHarness>(AppHarness::Options{.storedKeys = stored});
    // Inserted before the navigator is asked for the form below, so that the form finds the
    // password when it loads.
    if (!password.isEmpty())
        harness->credentials.items.insert(QStringLiteral("password"), password);
    // Depends on the order in the caller: a test that needs a server must create it before calling
    // openHome.
    if (server)
        harness->useServer(*server);
    auto* home = qobject_cast<Home*>(harness->navigator().top());
    if (!home || !QTest::qWaitFor([home] { return !home->loading(); }))
        return nullptr;
    return home;
}

// ---------------------------------------------------------------------------------------------

void TestLook::caretStartsInTheFirstEmptyField_data() {
    QTest::addColumn<Keys>("stored");
    QTest::addColumn<QString>("password"); // in the credential store
    QTest::addColumn<QString>("expected");

    // The fields stand in the order user, password, company. Each row fills some of them, and the
    // expected name is the first one left empty, whatever is filled after it.
    const QPair<QString, QString> correo{keys::correo, QStringLiteral("ana@x.mx")};
    const QPair<QString, QString> company{keys::idempresa, QStringLiteral("12")};
    QTest::newRow("empty store") << Keys{} << QString() << "userField";
    QTest::newRow("remembered user") << Keys{correo} << QString() << "passwordField";
    QTest::newRow("remembered user and password")
        << Keys{correo} << QStringLiteral("secreto") << "companyField";
    QTest::newRow("remembered company only") << Keys{company} << QString() << "userField";
    // A key that exists with an empty value counts as an empty field, just like a key that is
    // absent.
    QTest::newRow("user stored empty")
        << Keys{{keys::correo, QString()}} << QString() << "userField";
    // With no empty field left the focus goes to the button, so that the form can be sent at once.
    QTest::newRow("everything remembered")
        << Keys{correo, company} << QStringLiteral("secreto") << "signInButton";
}

void TestLook::caretStartsInTheFirstEmptyField() {
    QFETCH(Keys, stored);
    QFETCH(QString, password);
    QFETCH(QString, expected);

    Home* home = openHome(stored, password);
    QVERIFY(home);
    QVERIFY(focused());
    QCOMPARE(focused()->objectName(), expected);
    QVERIFY(focused()->isVisible());
    // What is typed lands there.
    if (auto* field = qobject_cast<QLineEdit*>(focused())) {
        // The whole text must be "x", which also shows that the field was empty before. In the row
        // that ends on the button the cast gives null and this is skipped.
        QTest::keyClicks(focused(), QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("x"));
    }
}

// ---------------------------------------------------------------------------------------------

void TestLook::dialogKeys_data() {
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("dismissible"); // closes on an outside click
    // The button focused before the key; -1 as opened, -2 the dialog's text (no button).
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pressed"); // the button index the dialog answers with; -1 none
    QTest::addColumn<bool>("open");   // still shown afterwards

    // The index in `pressed` follows this order: 0 is "Aceptar" and 1 is "Cancelar". The other two
    // lists have a single button, at 0.
    const QStringList confirm{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")};
    const QStringList message{QStringLiteral("Aceptar")};
    const QStringList permission{QStringLiteral("Ok")};
    QTest::newRow("Enter presses Aceptar")
        << confirm << false << -1 << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("keypad Enter presses Aceptar")
        << confirm << false << -1 << int(Qt::Key_Enter) << 0 << false;
    QTest::newRow("Enter presses the focused Cancelar")
        << confirm << false << 1 << int(Qt::Key_Return) << 1 << false;
    QTest::newRow("keypad Enter presses the focused Cancelar")
        << confirm << false << 1 << int(Qt::Key_Enter) << 1 << false;
    // Here the focus is on the text, so no button takes the key itself and the dialog has to pass
    // Enter on to its first button.
    QTest::newRow("Enter presses Aceptar when no button has the focus")
        << confirm << false << -2 << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Space presses the focused Aceptar")
        << confirm << false << -1 << int(Qt::Key_Space) << 0 << false;
    QTest::newRow("Space presses the focused Cancelar")
        << confirm << false << 1 << int(Qt::Key_Space) << 1 << false;
    QTest::newRow("Escape presses Cancelar")
        << confirm << false << -1 << int(Qt::Key_Escape) << 1 << false;
    QTest::newRow("Escape presses Cancelar with Cancelar focused")
        << confirm << false << 1 << int(Qt::Key_Escape) << 1 << false;
    QTest::newRow("Enter closes the message")
        << message << false << -1 << int(Qt::Key_Return) << 0 << false;
    // Escape has three outcomes in this table. It answers 1 where there is a "Cancelar", does
    // nothing in a message that must be acknowledged, and closes a dismissible dialog without any
    // answer.
    QTest::newRow("Escape leaves the message open")
        << message << false << -1 << int(Qt::Key_Escape) << -1 << true;
    QTest::newRow("Enter presses Ok")
        << permission << true << -1 << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Escape closes a dismissible dialog like an outside click")
        << permission << true << -1 << int(Qt::Key_Escape) << -1 << false;
}

void TestLook::dialogKeys() {
    QFETCH(QStringList, buttons);
    QFETCH(bool, dismissible);
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, pressed);
    QFETCH(bool, open);

    harness = std::make_unique<AppHarness>(AppHarness::Options{.start = false});
    Navigator& navigator = harness->navigator();
    auto* page = new QWidget;
    auto* pageButton = new QPushButton(QStringLiteral("Debajo"), page);
    navigator.pushScreen(page);
    // Gives the page a focus of its own, so that the end of the test can tell whether closing the
    // dialog restores it.
    pageButton->setFocus();

    // A list and not a single number: a button that answered twice for one key would show up as
    // two entries.
    QList<int> answers;
    ModalDialog* dialog = showModalDialog(navigator, kAppTitle, QStringLiteral("texto"), buttons,
                                          dismissible ? Navigator::OutsideClick::Closes
                                                      : Navigator::OutsideClick::Ignored,
                                          [&answers](int index) { answers << index; });
    // The focus moves into the dialog, onto its first button.
    QCOMPARE(focused(), dialog->button(0));
    if (focus >= 0) {
        dialog->button(focus)->setFocus(Qt::TabFocusReason);
        QCOMPARE(focused(), dialog->button(focus));
    } else if (focus == -2) {
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("dialogText"));
        QVERIFY(text);
        // The label takes the focus as if it had been clicked, which leaves the dialog with no
        // focused button.
        text->setFocus(Qt::MouseFocusReason);
        QCOMPARE(focused(), text);
    }
    // The key goes to the focused widget, not to the dialog, so it takes the way up through the
    // parents that a real key press would.
    QTest::keyClick(focused(), Qt::Key(key));

    // With `pressed` at -1 the list must be empty: the dialog may have closed, but no button was
    // reported.
    QCOMPARE(answers, pressed < 0 ? QList<int>{} : QList<int>{pressed});
    QCOMPARE(navigator.contains(dialog), open);
    if (!open) {
        // The focus goes back to the page beneath, where it was.
        QCOMPARE(navigator.top(), page);
        QCOMPARE(focused(), pageButton);
    }
}

// ---------------------------------------------------------------------------------------------

void TestLook::enterAndEscapeInTheRegistrationDialogs_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("tabs"); // Tab presses in the confirmation before the key
    QTest::addColumn<int>("key");  // pressed in the confirmation
    QTest::addColumn<bool>("sent");
    // Six rows for each of the four routes, so the keys are tried with and without a photo and
    // with and without a location.
    for (const char* route : {"/completo", "/sinfoto", "/sinubicacion", "/sinnada"}) {
        const QString r = QString::fromLatin1(route);
        QTest::addRow("%s Enter on Aceptar", route) << r << 0 << int(Qt::Key_Return) << true;
        QTest::addRow("%s Space on Aceptar", route) << r << 0 << int(Qt::Key_Space) << true;
        QTest::addRow("%s Enter on Cancelar", route) << r << 1 << int(Qt::Key_Return) << false;
        QTest::addRow("%s Space on Cancelar", route) << r << 1 << int(Qt::Key_Space) << false;
        QTest::addRow("%s Escape", route) << r << 0 << int(Qt::Key_Escape) << false;
        // Two Tabs go from "Aceptar" to "Cancelar" and round to "Aceptar" again, so Enter sends
        // the record as it does with no Tab at all.
        QTest::addRow("%s Tab round to Aceptar, Enter", route)
            << r << 2 << int(Qt::Key_Return) << true;
    }
    QTest::newRow("/sinnada keypad Enter") << "/sinnada" << 0 << int(Qt::Key_Enter) << true;
    QTest::newRow("/sinnada keypad Enter on Cancelar")
        << "/sinnada" << 1 << int(Qt::Key_Enter) << false;
}

void TestLook::enterAndEscapeInTheRegistrationDialogs() {
    QFETCH(QString, route);
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(bool, sent);

    RegistrationScreen* screen = openRegistration(route);
    QVERIFY(screen);
    Navigator& navigator = harness->navigator();
    QTest::mouseClick(childNamed<ImageButton>(screen, "exitButton"), Qt::LeftButton);
    QTRY_VERIFY(isConfirmation(topDialog(navigator)));
    ModalDialog* confirmation = topDialog(navigator);
    // Without this the next line would hand a null widget to isAncestorOf, and the keys below
    // would have no target.
    QVERIFY(focused());
    QVERIFY(confirmation->isAncestorOf(focused()));
    // Tab moves between the two buttons and stays in the dialog.
    for (int i = 0; i < tabs; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        // The first Tab (i = 0) must land on button 1 and the second (i = 1) on button 0, which
        // shows that the focus does not escape to the screen beneath.
        QCOMPARE(focused(), confirmation->button((i + 1) % 2));
    }
    QTest::keyClick(focused(), Qt::Key(key));
    // Checked without waiting: the confirmation closes while the key is being handled, whichever
    // button it pressed.
    QVERIFY(!navigator.contains(confirmation));

    if (!sent) {
        // "Cancelar": nothing is sent, and a held photo is dropped.
        QVERIFY(server->requestsTo(paths::uploadMedia).isEmpty());
        QVERIFY(screen->state().heldPhoto.isEmpty());
        QCOMPARE(navigator.top(), screen);
        return;
    }

    // The message appears after the upload has been answered over a real connection, hence the
    // longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(isMessage(topDialog(navigator)), 5000);
    ModalDialog* message = topDialog(navigator);
    QCOMPARE(message->text(), QStringLiteral("Tu Salida se registró correctamente"));
    QCOMPARE(server->requestsTo(paths::uploadMedia).size(), 1);
    QVERIFY(message->isAncestorOf(focused()));
    // The message has no "Cancelar": Escape leaves it waiting; Enter is its "Aceptar".
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(navigator.contains(message));
    // Rows with Escape have returned above, so this key is Return, keypad Enter or Space, and each
    // of them must press the message's one button.
    QTest::keyClick(focused(), Qt::Key(key));
    QVERIFY(!navigator.contains(message));
    QCOMPARE(navigator.top(), screen);
}

// ---------------------------------------------------------------------------------------------

void TestLook::dialogTextsReadOnTheirCard_data() {
    // The name picks the branch of the test that brings up that dialog.
    QTest::addColumn<QString>("dialog");
    QTest::newRow("login failure") << "login failure";
    QTest::newRow("confirmation") << "confirmation";
    QTest::newRow("message") << "message";
    QTest::newRow("location permission") << "permission";
}

void TestLook::dialogTextsReadOnTheirCard() {
    QFETCH(QString, dialog);

    ModalDialog* shown = nullptr;
    if (dialog == QLatin1String("login failure")) {
        server = std::make_unique<ServiceServer>();
        // Any dialog text will do here. This answer makes the sign-in fail, and the failure is
        // shown as a message.
        server->on(QStringLiteral("/trabenu/php/ingresar.php")).body = "Usuario no encontrado";
        Home* home = openHome({});
        QVERIFY(home);
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_VERIFY(isMessage(topDialog(harness->navigator())));
        shown = topDialog(harness->navigator());
    } else if (dialog == QLatin1String("permission")) {
        harness = harnessFor(QStringLiteral("/sinfoto"));
        // Set before the route is opened, because the screen starts its location check on its own.
        // The dialog follows the second refusal, so it is waited for.
        harness->geolocation.permission = LocationPermission::Denied;
        QVERIFY(openRoute(*harness, QStringLiteral("/sinfoto")));
        QTRY_COMPARE(
            dialogsTitled(harness->navigator(), QStringLiteral("Permiso requerido")).size(), 1);
        shown = topDialog(harness->navigator());
    } else {
        RegistrationScreen* screen = openRegistration(QStringLiteral("/sinnada"));
        QVERIFY(screen);
        QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
        QTRY_VERIFY(isConfirmation(topDialog(harness->navigator())));
        // The message is reached through the confirmation: its first button sends the record, and
        // the message follows the server's answer.
        if (dialog == QLatin1String("message")) {
            topDialog(harness->navigator())->button(0)->click();
            QTRY_VERIFY_WITH_TIMEOUT(isMessage(topDialog(harness->navigator())), 5000);
        }
        shown = topDialog(harness->navigator());
    }
    QVERIFY(shown);
    QVERIFY(shown->isVisible());

    const QImage card = shown->grab().toImage();
    // Taken over the whole card, where the flat background outnumbers the pixels of texts and
    // buttons.
    const QColor background = dominantColour(card, shown->rect());
    // The app's own light card, not the desktop's dark window colour.
    QVERIFY2(theme::relativeLuminance(background) > 0.8, qPrintable(background.name()));
    QList<QWidget*> texts;
    for (QLabel* label : shown->findChildren<QLabel*>())
        texts << label;
    for (QPushButton* button : shown->findChildren<QPushButton*>())
        texts << button;
    // Guards the loop below: if the lookup found no labels or buttons, there would be nothing to
    // measure and the test would pass empty.
    QVERIFY(texts.size() >= 3); // title, text and at least one button
    for (QWidget* text : std::as_const(texts)) {
        const QRect area = rectIn(text, shown);
        // Each text is measured against the background in its own area, since a button may be
        // filled with another colour than the card.
        const double contrast =
            strongestContrast(card, area, dominantColour(card, area.intersected(shown->rect())));
        // 4.5:1 is the minimum that the WCAG guidelines set for text of normal size.
        QVERIFY2(
            contrast >= 4.5,
            qPrintable(
                QStringLiteral("%1 reads at %2:1").arg(describe(text)).arg(contrast, 0, 'f', 1)));
    }
}

void TestLook::calendarReadsUnderADarkDesktop() {
    harness = harnessFor(QStringLiteral("/calendario"));
    // The app is built before the route is opened, so its own palette has replaced the dark one
    // that init() set.
    harness->app();
    QWidget* screen = harness->navigator().replaceRoute(QStringLiteral("/calendario"));
    QVERIFY(screen);
    // This is the object name that QCalendarWidget gives to its inner day table. Measuring the
    // table alone keeps the header above it out of the result.
    auto* days = screen->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QTRY_VERIFY(days->isVisible());
    const QImage image = screen->grab().toImage();
    const QRect area = rectIn(days, screen);
    const QColor background = dominantColour(image, area);
    QVERIFY2(theme::relativeLuminance(background) > 0.8, qPrintable(background.name()));
    const double contrast = strongestContrast(image, area, background);
    QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast, 'f', 1)));
}

// ---------------------------------------------------------------------------------------------

void TestLook::rememberTextReadsOnTheCompanyColour_data() {
    QTest::addColumn<Keys>("stored");
    QTest::addColumn<QColor>("text"); // black or white

    QTest::newRow("default dark blue") << Keys{} << QColor(Qt::white);
    QTest::newRow("dark") << Keys{{keys::cfondo, QStringLiteral("#1b1b1b")}} << QColor(Qt::white);
    QTest::newRow("white") << Keys{{keys::cfondo, QStringLiteral("#ffffff")}} << QColor(Qt::black);
    QTest::newRow("light yellow") << Keys{{keys::cfondo, QStringLiteral("#fff59d")}}
                                  << QColor(Qt::black);
    // The two greater contrasts show why black is right here: teal gives about 9.4:1 with black
    // and 2.2:1 with white, mid grey about 5.3:1 with black and 3.9:1 with white.
    QTest::newRow("teal") << Keys{{keys::cfondo, QStringLiteral("#18c2b2")}} << QColor(Qt::black);
    QTest::newRow("mid grey") << Keys{{keys::cfondo, QStringLiteral("#808080")}}
                              << QColor(Qt::black);
    // Three digits leave alpha 0: the page's white shows through.
    QTest::newRow("see-through") << Keys{{keys::cfondo, QStringLiteral("#fff")}}
                                 << QColor(Qt::black);
}

void TestLook::rememberTextReadsOnTheCompanyColour() {
    QFETCH(Keys, stored);
    QFETCH(QColor, text);

    Home* home = openHome(stored);
    QVERIFY(home);
    QCheckBox* box = childNamed<QCheckBox>(home, "rememberBox");
    QVERIFY(box->isVisible());
    // The style is asked where it draws the label, so that the box and its tick stay out of the
    // measurement. initFrom copies the widget's geometry, state and palette but not its text,
    // which is set by hand.
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // The rectangle comes in the check box's coordinates and is moved to those of the form,
    // because the form is what gets grabbed.
    const QRect textArea = box->style()
                               ->subElementRect(QStyle::SE_CheckBoxContents, &option, box)
                               .translated(box->mapTo(home, QPoint(0, 0)));
    QVERIFY(!textArea.isEmpty());
    // The whole form is grabbed since the colour beneath the text belongs to what lies under the
    // check box, down to the page itself in the see-through row.
    const QImage page = home->grab().toImage();
    const QColor beneath = dominantColour(page, textArea);
    const double contrast = strongestContrast(page, textArea, beneath);
    QVERIFY2(contrast >= 4.5,
             qPrintable(QStringLiteral("%1 on %2").arg(contrast, 0, 'f', 1).arg(beneath.name())));
    // The colour is taken from the picture, not from the stored key, so this also covers a stored
    // colour that is mixed with the page before it is seen.
    QCOMPARE(theme::readableOn(beneath), text);
}

void TestLook::readableOnPicksTheStrongerContrast_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("app's dark blue") << theme::darkBlue << QColor(Qt::white);
    // Pure red reads better with black (5.3:1) than with white (4.0:1).
    QTest::newRow("pure red") << QColor(0xFFFF0000) << QColor(Qt::black);
    QTest::newRow("pure blue") << QColor(0xFF0000FF) << QColor(Qt::white);
    // Black and white contrast equally at a relative luminance of about 0.179, where (L + 0.05)
    // squared is 1.05 × 0.05. #757575 lies at about 0.178 and takes white; #767676 lies at about
    // 0.181 and takes black.
    QTest::newRow("just below the crossing") << QColor(0xFF757575) << QColor(Qt::white);
    QTest::newRow("just above the crossing") << QColor(0xFF767676) << QColor(Qt::black);
    QTest::newRow("transparent black over the page") << QColor(0, 0, 0, 0) << QColor(Qt::black);
    // Alpha 0xE0 is 224 of 255, so over a white page this black becomes about #1f1f1f, dark enough
    // for white text. Judged without its alpha, the row above would wrongly come out as white
    // text.
    QTest::newRow("half black over the page") << QColor(0, 0, 0, 0xE0) << QColor(Qt::white);
}

void TestLook::readableOnPicksTheStrongerContrast() {
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    QCOMPARE(theme::readableOn(background), expected);
}

// ---------------------------------------------------------------------------------------------

void TestLook::everyRouteIsOpaqueOrderedAndNamed() {
    QStringList routes;
    {
        // This harness serves to read the route names and is gone at the end of the block, before
        // the first screen is opened.
        AppHarness probe({.start = false});
        routes = routeTable(probe.context()).keys();
    }
    routes.sort();
    // A known route must be in the list, or an empty table would let the loop below pass without
    // opening anything.
    QVERIFY(routes.contains(QStringLiteral("/completo")));

    for (const QString& route : std::as_const(routes)) {
        const QByteArray name = route.toUtf8();
        AppHarness::Options options{.start = false};
        // The login form is opened with an empty store. The other screens get a signed-in user,
        // with the mode code that belongs to the route being opened.
        if (route != QLatin1String("/home"))
            options.storedKeys = {{keys::usuario, QStringLiteral("42")},
                                  {keys::tipo_checador, mode_routes::codeOf(route)},
                                  {keys::sucursal, QStringLiteral("7")}};
        harness = std::make_unique<AppHarness>(options);
        // Connections to this port are refused at once, so screens settle without a server and
        // without waiting for a timeout.
        harness->config.httpPort = harness->config.httpsPort = TestHttpServer::refusedPort();
        // The main window as the app prepares it: see-through, leaving the painting to pages.
        QtScreenService screens;
        QtWindowService window(&harness->view, &screens);
        // With a transparent window, a pixel that no page painted keeps an alpha below 255 in the
        // grab. On an opaque window the gap would be filled and could not be seen.
        QCOMPARE(window.setBackgroundColor(Qt::transparent), QString());
        harness->app();
        QWidget* screen = harness->navigator().replaceRoute(route);
        QVERIFY2(screen, name.constData());

        // QFAIL leaves the lambda and not the test, so each call is followed by a look at
        // currentTestFailed().
        auto checkOpaque = [&](const char* moment) {
            const QImage image = harness->view.grab().toImage();
            // An image without an alpha channel reads as 255 everywhere, and the loop would then
            // prove nothing.
            QVERIFY(image.hasAlphaChannel());
            const QRect area = imageRect(image, rectIn(screen, &harness->view));
            QVERIFY(!area.isEmpty());
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qAlpha(image.pixel(x, y)) < 255)
                        QFAIL(qPrintable(QStringLiteral("%1, %2: pixel (%3, %4) has alpha %5")
                                             .arg(route, QLatin1String(moment))
                                             .arg(x)
                                             .arg(y)
                                             .arg(qAlpha(image.pixel(x, y)))));
        };
        // Checked right after opening as well, because what a screen shows while loading is other
        // widgets than its finished view.
        checkOpaque("as opened");
        if (QTest::currentTestFailed())
            return;
        // The login form and the registration screens load in steps and are waited for. Other
        // screens go straight to the second check.
        if (auto* home = qobject_cast<Home*>(screen))
            QTRY_VERIFY2(!home->loading(), name.constData());
        if (auto* registration = qobject_cast<RegistrationScreen*>(screen))
            QTRY_VERIFY2(registration->findChild<RegistrationView*>("readyView"), name.constData());
        checkOpaque("ready");
        if (QTest::currentTestFailed())
            return;

        const QList<QWidget*> chain = tabChain(screen);
        QVERIFY2(!chain.isEmpty(), name.constData());
        for (qsizetype i = 0; i < chain.size(); ++i) {
            QWidget* control = chain[i];
            // Qt keeps and frees this interface itself, so it is not deleted here.
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
            // The name is what a screen reader speaks for the control. Trimming makes a name of
            // blanks count as none.
            QVERIFY2(spoken && !spoken->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(route + QStringLiteral(": ") + describe(control)));
            if (i == 0)
                continue;
            // Top to bottom, and left to right within a row.
            const QRect before = rectIn(chain[i - 1], screen);
            const QRect now = rectIn(control, screen);
            // QRect::bottom() is the last row inside the rectangle, so this holds when the control
            // ends completely above the previous one.
            const bool above = now.bottom() < before.top();
            // Two controls share a row when their vertical spans overlap at all, even if their
            // heights differ. With spans 100 to 139 and 110 to 129 they do, and then a control
            // ending at x = 90 may not follow one starting at x = 200.
            const bool sameRow = now.top() <= before.bottom() && before.top() <= now.bottom();
            const bool leftOf = sameRow && now.right() < before.left();
            QVERIFY2(!above && !leftOf,
                     qPrintable(QStringLiteral("%1: %2 at (%3, %4) comes after %5 at (%6, %7)")
                                    .arg(route, describe(control))
                                    .arg(now.left())
                                    .arg(now.top())
                                    .arg(describe(chain[i - 1]))
                                    .arg(before.left())
                                    .arg(before.top())));
        }
        // Taken down here because the assignment at the top of the loop would build the next
        // harness while this one was still alive.
        harness.reset();
    }
}

// ---------------------------------------------------------------------------------------------

// An employee without a mouse: types the three values, signs in with Space on "Ingresar", moves
// to "Entrada" with Tab, presses it with Space, confirms with Enter and closes the message with
// Enter. Every key goes to the widget that has the keyboard focus, as a real key would.
void TestLook::keyboardOnlySignInAndEntry() {
    server = std::make_unique<ServiceServer>();
    // The second value, 77, is the one to watch: it has to come back as value1 in the record sent
    // at the end.
    server->on(paths::signIn).body = "1##77###102030##18c2b2###00ff00###ff0000##"
                                     "imagenes/login.png##imagenes/logo.png##4##0##15";
    server->on(paths::notice).body = R"({"respuesta":"0"})";
    server->on(paths::uploadMedia).body = "1";
    Home* home = openHome({});
    QVERIFY(home);
    Navigator& navigator = harness->navigator();

    // Listed in tab order. The loop does not look the fields up: it checks that the focus is on
    // the expected one, types there and moves on with Tab.
    const QList<QPair<QString, QString>> typed = {{QStringLiteral("userField"), "ana@x.mx"},
                                                  {QStringLiteral("passwordField"), "secreto"},
                                                  {QStringLiteral("companyField"), "12"}};
    for (const auto& [field, text] : typed) {
        QVERIFY(focused());
        QCOMPARE(focused()->objectName(), field);
        QTest::keyClicks(focused(), text);
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    QCOMPARE(focused()->objectName(), QStringLiteral("rememberBox"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused()->objectName(), QStringLiteral("signInButton"));
    // Space presses the focused button, as it does for any push button in Qt.
    QTest::keyClick(focused(), Qt::Key_Space);

    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<RegistrationScreen*>(navigator.top()), 5000);
    auto* screen = qobject_cast<RegistrationScreen*>(navigator.top());
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView") != nullptr);
    // The body is form-encoded, so the @ of the address arrives as %40. value(0) gives an empty
    // request when none came, and the comparison fails instead of reading past the list.
    QCOMPARE(server->requestsTo(paths::signIn).value(0).body,
             QByteArray("correo=ana%40x.mx&pass=secreto&idemp=12"));

    // Tab from wherever the screen put the focus until "Entrada" has it.
    QWidget* entryButton = childNamed<ImageButton>(screen, "entryButton");
    // The bound ends the search if "Entrada" cannot be reached by Tab; the comparison after the
    // loop then reports it.
    for (int presses = 0; focused() != entryButton && presses < 30; ++presses) {
        QVERIFY(focused());
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    QCOMPARE(focused(), entryButton);
    QTest::keyClick(focused(), Qt::Key_Space);

    QTRY_VERIFY(isConfirmation(topDialog(navigator)));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(isMessage(topDialog(navigator)), 5000);
    QCOMPARE(topDialog(navigator)->text(), QStringLiteral("Tu Entrada se registró correctamente"));
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(navigator.top(), screen);

    const QList<RecordedRequest> records = server->requestsTo(paths::uploadMedia);
    // One upload in all: the Enter that closed the message did not send the record a second time.
    QCOMPARE(records.size(), 1);
    QVERIFY2(records.first().body.contains("value1=77&"), records.first().body.constData());
    QVERIFY2(records.first().body.contains("&value4=1&"), records.first().body.constData());
}

// The login form's icons are kept drawn at the sizes it shows them; each drawing must be its
// SVG's shape at that size, so that an icon changed in its SVG alone shows up here.
void TestLook::keptIconDrawingsMatchTheirSvg_data() {
    QTest::addColumn<QString>("drawing");
    // The rows come from the drawings found in the resources, so a new size or icon is tested
    // without a change here. The check below catches a pattern that matches nothing, which would
    // leave the test without rows.
    const QStringList drawings =
        QDir(QStringLiteral(":/assets/icons")).entryList({QStringLiteral("*@*px.png")});
    QVERIFY(!drawings.isEmpty());
    for (const QString& drawing : drawings)
        QTest::newRow(qPrintable(drawing)) << drawing;
}

void TestLook::keptIconDrawingsMatchTheirSvg() {
    QFETCH(QString, drawing);
    const QString name = drawing.section(u'@', 0, 0);
    const int pixels = drawing.section(u'@', 1).chopped(6).toInt();
    const QImage kept = iconMask(name, pixels);
    QImageReader svg(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    // Set before reading, so that the SVG is rendered at this size. Scaling a finished picture
    // would blur its edges and change the alpha values.
    svg.setScaledSize(QSize(pixels, pixels));
    const QImage drawn = svg.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(kept.size(), QSize(pixels, pixels));
    // An SVG that cannot be read gives an empty image and fails here, before the loop asks for
    // pixels outside it.
    QCOMPARE(drawn.size(), kept.size());
    // Alpha alone is compared, as it carries the shape of an icon that gets its colour later. The
    // largest difference is kept, so one wrong spot cannot be averaged away.
    int worst = 0;
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x)
            worst = std::max(worst, std::abs(qAlpha(kept.pixel(x, y)) - qAlpha(drawn.pixel(x, y))));
    }
    // A step of 2 out of 255 is allowed for rounding; a changed outline differs by far more at its
    // edge.
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("alpha differs by up to %1").arg(worst)));
}

// A style draws an icon through Qt's pixmap cache under a key of the icon's own pictures: the
// same drawing handed out as one icon leaves no new entry there for every bar or screen made.
void TestLook::oneDrawingIsOneIcon() {
    const QIcon menu = tintedIcon(QStringLiteral("menu"), Qt::white);
    QVERIFY(!menu.isNull());
    // Copies of one QIcon share a cache key, while an icon built anew gets another. Equal keys
    // therefore mean that the second call handed out the first icon again.
    QCOMPARE(tintedIcon(QStringLiteral("menu"), QColor(Qt::white)).cacheKey(), menu.cacheKey());
    // Colour, size and name each make a different icon. If one of them were left out when looking
    // up an existing icon, a caller would be given the wrong picture.
    QVERIFY(tintedIcon(QStringLiteral("menu"), Qt::black).cacheKey() != menu.cacheKey());
    QVERIFY(tintedIcon(QStringLiteral("menu"), Qt::white, 48).cacheKey() != menu.cacheKey());
    QVERIFY(tintedIcon(QStringLiteral("close"), Qt::white).cacheKey() != menu.cacheKey());
}

// With widgets in use this main() creates a QApplication. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLook)
#include "tst_look.moc"
