// The registration screen in its four modes: start steps, loading and ready views, the grid,
// the branch band, the entry and exit taps, returns to the foreground, back requests and the
// camera box.

#include "core/diseno.h"
#include "file_watch.h"
#include "mode_routes.h"
#include "registration/camera_box.h"
#include "registration/held_photo.h"
#include "registration/image_button.h"
#include "registration/promos.h"
#include "registration/registration_view.h"
#include "registration/twelve_column_row.h"
#include "registration_fixture.h"
#include "ui/app_lifecycle.h"
#include "ui/dialog_overlay.h"
#include "ui/image_view.h"
#include "ui/menu.h"
#include "ui/modal_dialog.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <cmath>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace registration_test;

using StoredKeys = QList<QPair<QString, QString>>;

namespace {

bool shown(const QWidget* widget) {
    return widget && widget->isVisible();
}

// The vertical room between the bottom of `above` and the top of `below`, in the scroll
// area's content.
int gapBetween(const QWidget* above, const QWidget* below) {
    const QWidget* content = below->parentWidget();
    const QPoint aboveBottom = above->mapTo(content, QPoint(0, above->height()));
    return below->mapTo(content, QPoint(0, 0)).y() - aboveBottom.y();
}
} // namespace

class TestRegistrationModes : public QObject {
    Q_OBJECT

private slots:
    void codesAndRoutes_data();
    void codesAndRoutes();
    void modesTable_data();
    void modesTable();
    void branchBand_data();
    void branchBand();
    void aBranchNameWithMarkupStaysText();
    void storedFieldsAreReadIntoTheState();
    void loadingViewUntilTheFieldsAreRead();
    void titleBarsFollowTheDesign();
    void taps_data();
    void taps();
    void backRequests_data();
    void backRequests();
    void ctrlQEndsTheAppFromAnywhere();
    void aRegistrationScreenAboveAnotherLeavesBackToTheStack();
    void menuButtonOpensTheMenuOnTheLeftEdge();
    void cameraBoxGeometry();
    void cameraButtonOnlyWritesItsLine();
    void previewHandsEachControllerToTheScreen();
    void unavailableCameraShowsACalmEmptyState();
    void heldPhotoReplacesTheLivePicture();
    void heldPhotoIsReadFromTheFileEachTime();
};

// A stored code names a mode only when it is exactly "1" to "4".
void TestRegistrationModes::codesAndRoutes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("route");
    for (const mode_routes::ModeRoute& mode : mode_routes::all)
        QTest::newRow(qPrintable(mode.code)) << mode.code << mode.route;
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("5") << "5" << QString();
    QTest::newRow("0") << "0" << QString();
    QTest::newRow("leading zero") << "01" << QString();
    QTest::newRow("blank around") << " 1 " << QString();
    QTest::newRow("a number as text") << "1.0" << QString();
}

void TestRegistrationModes::codesAndRoutes() {
    QFETCH(QString, code);
    QFETCH(QString, route);
    const RegistrationMode* mode = RegistrationMode::forCode(code);
    QCOMPARE(mode ? QString(mode->route) : QString(), route);
    if (!mode)
        return;
    QCOMPARE(mode->code, code);
    // The route table opens the mode's own screen.
    auto harness = harnessFor(route);
    RegistrationScreen* screen = openRoute(*harness, route);
    QVERIFY(screen);
    QCOMPARE(&screen->mode(), mode);
}

// One row per mode: what starts at creation, what the ready view shows before and after the
// first position, and what a return to the foreground does.
void TestRegistrationModes::modesTable_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("locationChecksAtStart");
    QTest::addColumn<bool>("camerasListedAtStart");
    QTest::addColumn<bool>("buttonsBeforePosition");
    QTest::addColumn<bool>("cameraBox");
    QTest::addColumn<quint32>("boxColour");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("locationChecksOnResume");
    QTest::addColumn<bool>("returnLineOnResume");

    QTest::newRow("Completo") << "/completo"
                              << "Completo" << 1 << true << false << true << 0xFFE0E0E0u << 55 << 1
                              << false;
    QTest::newRow("SinFoto") << "/sinfoto"
                             << "SinFoto" << 1 << false << false << false << 0u << 80 << 1 << false;
    QTest::newRow("SinUbicacion") << "/sinubicacion"
                                  << "SinUbicacion" << 0 << true << true << true << 0xFFFFFFFFu
                                  << 55 << 0 << false;
    QTest::newRow("SinNada") << "/sinnada"
                             << "SinNada" << 0 << false << true << false << 0u << 80 << 0 << true;
}

void TestRegistrationModes::modesTable() {
    QFETCH(QString, route);
    QFETCH(QString, className);
    QFETCH(int, locationChecksAtStart);
    QFETCH(bool, camerasListedAtStart);
    QFETCH(bool, buttonsBeforePosition);
    QFETCH(bool, cameraBox);
    QFETCH(quint32, boxColour);
    QFETCH(int, gap);
    QFETCH(int, locationChecksOnResume);
    QFETCH(bool, returnLineOnResume);

    auto harness = harnessFor(route);
    harness->geolocation.autoPosition.reset(); // positions wait for the test
    RegistrationScreen* screen = openRoute(*harness, route);
    QVERIFY(screen);
    QCOMPARE(QString::fromLatin1(screen->metaObject()->className()), className);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));

    // Start steps: the position request is the last of the location steps, the camera list
    // the last of the photo steps; the checks are counted as they are asked.
    QTRY_COMPARE(harness->geolocation.pendingPositions(), locationChecksAtStart);
    QCOMPARE(harness->geolocation.serviceChecks, locationChecksAtStart);
    QCOMPARE(harness->geolocation.permissionChecks, locationChecksAtStart);
    QCOMPARE(harness->geolocation.positionRequests, locationChecksAtStart);
    // Completo lists the cameras only once the position has arrived.
    const bool waitsForPosition = camerasListedAtStart && locationChecksAtStart > 0;
    QTRY_COMPARE(harness->camera.listCalls, camerasListedAtStart && !waitsForPosition ? 1 : 0);

    // Ready view before the first position.
    RegistrationView* view = screen->findChild<RegistrationView*>("readyView");
    QCOMPARE(shown(childNamed<ImageButton>(view, "entryButton")), buttonsBeforePosition);
    QCOMPARE(shown(childNamed<ImageButton>(view, "exitButton")), buttonsBeforePosition);
    QCOMPARE(shown(childNamed<QWidget>(view, "locationNotice")), !buttonsBeforePosition);
    QCOMPARE(childNamed<ImageButton>(view, "entryButton")->accessibleName(),
             QStringLiteral("Entrada"));
    QCOMPARE(childNamed<ImageButton>(view, "exitButton")->accessibleName(),
             QStringLiteral("Salida"));
    QCOMPARE(childNamed<ImageButton>(view, "entryButton")->resource(),
             QStringLiteral(":/assets/btnentrada.png"));
    QCOMPARE(childNamed<ImageButton>(view, "exitButton")->resource(),
             QStringLiteral(":/assets/btnsalida.png"));
    QCOMPARE(bool(view->cameraBox()), cameraBox);
    QCOMPARE(bool(screen->findChild<CameraBox*>()), cameraBox);
    if (cameraBox)
        QCOMPARE(view->cameraBox()->background().rgba(), boxColour);
    if (!buttonsBeforePosition) {
        auto* label = childNamed<QWidget>(view, "locationNotice")->findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("Tomando Ubicación"));
        QCOMPARE(label->font().pixelSize(), 14);
        auto* bar = childNamed<QWidget>(view, "locationNotice")->findChild<QProgressBar*>();
        QCOMPARE(bar->size(), QSize(250, 10));
        QCOMPARE(bar->maximum(), 0); // runs without a known end
        QCOMPARE(
            bar->mapTo(childNamed<QWidget>(view, "locationNotice"), QPoint(0, 0)).y(),
            label->mapTo(childNamed<QWidget>(view, "locationNotice"), QPoint(0, label->height()))
                    .y() +
                8);
    }

    // The gap above the controls.
    QWidget* above = cameraBox ? screen->findChild<QWidget*>(QStringLiteral("cameraRow"))
                               : screen->findChild<QWidget*>(QStringLiteral("questionBand"));
    auto* controls = screen->findChild<QWidget*>(QStringLiteral("controlsRow"));
    QTRY_COMPARE(gapBetween(above, controls), gap);

    // The first position shows the buttons in the location modes.
    for (int i = 0; i < locationChecksAtStart; ++i)
        harness->geolocation.answerPosition({19.5, -99.25});
    QTRY_VERIFY(shown(childNamed<ImageButton>(view, "entryButton")));
    QVERIFY(shown(childNamed<ImageButton>(view, "exitButton")));
    QVERIFY(!shown(childNamed<QWidget>(view, "locationNotice")));
    QTRY_COMPARE(harness->camera.listCalls, camerasListedAtStart ? 1 : 0);

    // A return to the foreground.
    const int checksBefore = harness->geolocation.serviceChecks;
    const int listsBefore = harness->camera.listCalls;
    harness->consoleLines.clear();
    emit harness->context().lifecycle.resumed();
    // The screen answers the return at once; a position request ends its checks.
    QTRY_COMPARE(harness->geolocation.positionRequests,
                 locationChecksAtStart + locationChecksOnResume);
    QCOMPARE(harness->geolocation.serviceChecks - checksBefore, locationChecksOnResume);
    QCOMPARE(harness->camera.listCalls, listsBefore);
    QCOMPARE(harness->consoleLines.contains(QStringLiteral("regreso")), returnLineOnResume);
    QVERIFY(shown(childNamed<ImageButton>(view, "entryButton"))); // the buttons stay
}

void TestRegistrationModes::branchBand_data() {
    QTest::addColumn<StoredKeys>("stored");
    QTest::addColumn<bool>("band");
    QTest::addColumn<QString>("text");

    using Keys = StoredKeys;
    QTest::newRow("empty sucursal")
        << Keys{{keys::sucursal, ""}, {keys::nsucursal, "Centro"}} << false << "";
    QTest::newRow("no sucursal key") << Keys{{keys::nsucursal, "Centro"}} << false << "";
    QTest::newRow("branch with a name")
        << Keys{{keys::sucursal, "7"}, {keys::nsucursal, "Centro"}} << true << "Centro";
    QTest::newRow("branch with an empty name")
        << Keys{{keys::sucursal, "7"}, {keys::nsucursal, ""}} << true << "";
    QTest::newRow("branch without a name key") << Keys{{keys::sucursal, "7"}} << true << "";
}

void TestRegistrationModes::branchBand() {
    QFETCH(StoredKeys, stored);
    QFETCH(bool, band);
    QFETCH(QString, text);

    for (const QString& route : {QStringLiteral("/sinnada"), QStringLiteral("/completo")}) {
        auto harness = harnessFor(route, stored);
        RegistrationScreen* screen = openRoute(*harness, route);
        QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
        QLabel* label = childNamed<QLabel>(screen, "branchBand");
        QCOMPARE(shown(label), band);
        QCOMPARE(screen->state().hasBranch, band);
        if (band) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->font().pixelSize(), 18);
            QCOMPARE(label->width(), screen->findChild<QWidget*>("questionBand")->width());
        }
    }
}

// The stored branch name comes from the service: markup in it is shown as it is and loads
// nothing, so a hostile name can neither read a file nor freeze every start on a named pipe.
void TestRegistrationModes::aBranchNameWithMarkupStaysText() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(makeNamedPipe(folder.filePath(QStringLiteral("tubo"))));
    FileWatch watch(folder.path());
    QVERIFY(watch.isValid());
    const QString name = QStringLiteral("<img src=\"%1\"><b>Centro</b>")
                             .arg(folder.filePath(QStringLiteral("tubo")));
    auto harness =
        harnessFor(QStringLiteral("/sinnada"), {{keys::sucursal, "7"}, {keys::nsucursal, name}});
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QLabel* label = childNamed<QLabel>(screen, "branchBand");
    QTRY_VERIFY(shown(label));
    screen->grab();
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The text as it came, with at most the invisible break opportunities of a long run.
    QCOMPARE(label->text().remove(QChar(0x200B)), name);
    QCOMPARE(watch.opened(), QStringList());
}

void TestRegistrationModes::storedFieldsAreReadIntoTheState() {
    auto harness =
        harnessFor(QStringLiteral("/sinfoto"), {{keys::sucursal, "9"}, {keys::nsucursal, "Norte"}});
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinfoto"));
    QTRY_VERIFY(!screen->state().loading);
    QCOMPARE(screen->state().session.usuario, QStringLiteral("42"));
    QCOMPARE(screen->state().session.mode.code, QStringLiteral("2"));
    QCOMPARE(screen->state().session.sucursal, QStringLiteral("9"));
    QCOMPARE(screen->state().session.nsucursal, QStringLiteral("Norte"));

    // Absent keys read as the empty text.
    AppHarness empty({.start = false});
    RegistrationScreen* bare = openRoute(empty, QStringLiteral("/sinnada"));
    QTRY_VERIFY(!bare->state().loading);
    QCOMPARE(bare->state().session.usuario, QString());
    QCOMPARE(bare->state().session.mode.code, QString());
    QCOMPARE(bare->state().session.sucursal, QString());
    QVERIFY(!bare->state().hasBranch);
    QVERIFY(shown(childNamed<ImageButton>(bare, "entryButton")));
}

void TestRegistrationModes::loadingViewUntilTheFieldsAreRead() {
    auto harness = harnessFor(QStringLiteral("/sinnada"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    // Right after creation: the loading view, without menu or controls.
    QVERIFY(screen->state().loading);
    QVERIFY(!screen->findChild<RegistrationView*>("readyView"));
    QVERIFY(childNamed<TitleBar>(childNamed<QWidget>(screen, "loadingView"), "titleBar"));
    QVERIFY(!childNamed<TitleBar>(childNamed<QWidget>(screen, "loadingView"), "titleBar")
                 ->leadingButton());
    QVERIFY(!childNamed<TitleBar>(childNamed<QWidget>(screen, "loadingView"), "titleBar")
                 ->trailingButton());
    QVERIFY(screen->findChild<QWidget*>(QStringLiteral("loadingSpinner")));
    QVERIFY(!screen->findChild<QAbstractButton*>(QStringLiteral("entryButton")));
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QVERIFY(shown(screen->findChild<RegistrationView*>("readyView")));
    QVERIFY(!shown(screen->findChild<QWidget*>(QStringLiteral("loadingView"))));
}

void TestRegistrationModes::titleBarsFollowTheDesign() {
    auto harness = harnessFor(QStringLiteral("/sinnada"), {{keys::cfondo, "#123456"},
                                                           {keys::ciconos, "#FF0000"},
                                                           {keys::imglogo, "imagenes/logo.png"}});
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    QTRY_VERIFY(screen->hasDesign());
    QCOMPARE(childNamed<TitleBar>(childNamed<QWidget>(screen, "loadingView"), "titleBar")
                 ->backgroundColor()
                 .rgba(),
             0xFF123456u);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    TitleBar* bar =
        childNamed<TitleBar>(childNamed<RegistrationView>(screen, "readyView"), "titleBar");
    QCOMPARE(bar->backgroundColor().rgba(), 0xFF123456u);
    QCOMPARE(bar->iconColor().rgba(), 0xFFFF0000u);
    QVERIFY(bar->leadingButton());
    QCOMPARE(bar->leadingButton()->accessibleName(), QStringLiteral("Menú"));
    QCOMPARE(bar->logo()->width(), 120);
}

// A tap records its kind and, in the location modes, starts a fresh position before it goes
// on without waiting for it: to foto (the overlay covers the screen at once) or to
// enviar_registro (the confirmation opens at once).
void TestRegistrationModes::taps_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<bool>("freshPosition");

    const struct {
        const char* name;
        const char* route;
        bool photo;
        bool fresh;
    } modes[] = {{"Completo", "/completo", true, true},
                 {"SinFoto", "/sinfoto", false, true},
                 {"SinUbicacion", "/sinubicacion", true, false},
                 {"SinNada", "/sinnada", false, false}};
    for (const auto& mode : modes) {
        QTest::addRow("%s, Entrada", mode.name)
            << mode.route << "Entrada" << false << mode.photo << mode.fresh;
        QTest::addRow("%s, Salida", mode.name)
            << mode.route << "Salida" << false << mode.photo << mode.fresh;
        QTest::addRow("%s, Entrada by keyboard", mode.name)
            << mode.route << "Entrada" << true << mode.photo << mode.fresh;
    }
}

void TestRegistrationModes::taps() {
    QFETCH(QString, route);
    QFETCH(QString, button);
    QFETCH(bool, keyboard);
    QFETCH(bool, photo);
    QFETCH(bool, freshPosition);

    auto harness = harnessFor(route);
    RegistrationScreen* screen = openRoute(*harness, route);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView") &&
                shown(childNamed<ImageButton>(screen, "entryButton")));
    QTRY_VERIFY(!photo || screen->state().macOSController);
    // The start steps have asked for their position (if any) before the tap.
    QTRY_COMPARE(harness->geolocation.positionRequests, freshPosition ? 1 : 0);
    const int checksBefore = harness->geolocation.serviceChecks;

    // What the tap leads to, seen as it first shows, with the location checks started by then.
    QString first;
    int checksAtFirst = -1;
    auto look = [&] {
        if (!first.isEmpty())
            return;
        const QList<ModalDialog*> dialogs = dialogsTitled(harness->navigator(), kAppTitle);
        if (!dialogs.isEmpty())
            first = QStringLiteral("enviar_registro:") + dialogs.last()->text();
        else if (harness->overlay().isShowing())
            first = QStringLiteral("foto");
        else
            return;
        checksAtFirst = harness->geolocation.serviceChecks;
    };
    connect(&harness->overlay(), &DialogOverlay::changed, this, look);
    connect(&harness->navigator(), &Navigator::changed, this, look);

    QAbstractButton* target = button == QLatin1String("Entrada")
                                  ? childNamed<ImageButton>(screen, "entryButton")
                                  : childNamed<ImageButton>(screen, "exitButton");
    if (keyboard) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Space);
    } else {
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QVERIFY(screen->state().recordKind);
    QCOMPARE(screen->state().recordKind->code,
             QString::fromLatin1(button == QLatin1String("Entrada") ? "1" : "2"));
    QCOMPARE(screen->state().recordKind->word, button);
    QCOMPARE(first,
             photo ? QStringLiteral("foto")
                   : QStringLiteral("enviar_registro:Realmente quieres registrar tu ") + button);
    // The fresh position is started before, and not waited for.
    QCOMPARE(checksAtFirst, checksBefore + (freshPosition ? 1 : 0));
    QTRY_COMPARE(harness->geolocation.positionRequests, freshPosition ? 2 : 0);
    if (photo) { // the confirmation follows the picture
        QTRY_COMPARE(dialogsTitled(harness->navigator(), kAppTitle).size(), 1);
        QCOMPARE(dialogsTitled(harness->navigator(), kAppTitle).first()->text(),
                 QStringLiteral("Realmente quieres registrar tu ") + button);
    }
}

namespace {
// Sends one of the desktop's back requests to `target`, as the user would make it.
void sendBackRequest(QWidget* target, const QString& input) {
    if (input == QLatin1String("Escape"))
        QTest::keyClick(target, Qt::Key_Escape);
    else if (input == QLatin1String("Alt+Left"))
        QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
    else if (input == QLatin1String("Back key"))
        QTest::keyClick(target, Qt::Key_Back);
    else if (input == QLatin1String("mouse back"))
        QTest::mouseClick(target, Qt::BackButton);
    else
        QFAIL("unknown input");
}

const char* const kBackInputs[] = {"Escape", "Alt+Left", "Back key", "mouse back"};

// Where a key lands: the window's focused control, or `fallback` when none has the focus.
QWidget* inputTarget(const AppHarness& harness, QWidget* fallback) {
    QWidget* focus = harness.view.focusWidget();
    return focus ? focus : fallback;
}
} // namespace

void TestRegistrationModes::backRequests_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("input");
    for (const char* route : {"/completo", "/sinfoto", "/sinubicacion", "/sinnada"})
        for (const char* input : kBackInputs)
            QTest::addRow("%s %s", route, input)
                << QString::fromLatin1(route) << QString::fromLatin1(input);
}

void TestRegistrationModes::backRequests() {
    QFETCH(QString, route);
    QFETCH(QString, input);
    auto harness = harnessFor(route);
    harness->app();
    QSignalSpy quit(&harness->context().lifecycle, &AppLifecycle::quitRequested);
    RegistrationScreen* screen = openRoute(*harness, route);
    Navigator& navigator = harness->navigator();

    // The loading view leaves the request to the stack, where the screen lies alone.
    QVERIFY(!screen->findChild<RegistrationView*>("readyView"));
    sendBackRequest(inputTarget(*harness, screen), input);
    QCOMPARE(quit.count(), 0);
    QCOMPARE(navigator.top(), screen);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));

    // The ready view stays in place; a back request asks the app to end, Escape does nothing.
    const bool escape = input == QLatin1String("Escape");
    sendBackRequest(inputTarget(*harness, screen), input);
    QCOMPARE(quit.count(), escape ? 0 : 1);
    QCOMPARE(navigator.top(), screen);
    QCOMPARE(navigator.depth(), 1);
    QVERIFY(screen->findChild<RegistrationView*>("readyView")->isVisible());

    // The side panel and a page with a back control close with every one of them.
    QTest::mouseClick(
        childNamed<TitleBar>(childNamed<RegistrationView>(screen, "readyView"), "titleBar")
            ->leadingButton(),
        Qt::LeftButton);
    QCOMPARE(navigator.kindAt(navigator.depth() - 1), Navigator::Kind::Panel);
    sendBackRequest(inputTarget(*harness, navigator.top()), input);
    QCOMPARE(navigator.top(), screen);
    QWidget* page = navigator.pushRoute(QStringLiteral("/calendario"));
    QVERIFY(page);
    sendBackRequest(inputTarget(*harness, page), input);
    QCOMPARE(navigator.top(), screen);
    QCOMPARE(quit.count(), escape ? 0 : 1);
}

void TestRegistrationModes::ctrlQEndsTheAppFromAnywhere() {
    auto harness = harnessFor(QStringLiteral("/sinnada"));
    harness->app();
    QSignalSpy quit(&harness->context().lifecycle, &AppLifecycle::quitRequested);
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    Navigator& navigator = harness->navigator();

    QTest::keyClick(inputTarget(*harness, screen), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 1);
    // Over a page and over a dialog that only its buttons close.
    navigator.pushRoute(QStringLiteral("/calendario"));
    QTest::keyClick(inputTarget(*harness, navigator.top()), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 2);
    ModalDialog* dialog =
        showModalDialog(navigator, kAppTitle, QStringLiteral("texto"), {QStringLiteral("Aceptar")},
                        Navigator::OutsideClick::Ignored);
    QTest::keyClick(inputTarget(*harness, dialog), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quit.count(), 3);
    // A plain Q is only a letter.
    QTest::keyClick(inputTarget(*harness, dialog), Qt::Key_Q);
    QCOMPARE(quit.count(), 3);
}

void TestRegistrationModes::aRegistrationScreenAboveAnotherLeavesBackToTheStack() {
    auto harness = harnessFor(QStringLiteral("/sinnada"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    auto* loading = harness->navigator().pushRoute(QStringLiteral("/sinnada"));
    QCOMPARE(harness->navigator().depth(), 2);
    harness->navigator().back();
    QCOMPARE(harness->navigator().depth(), 1);
    QVERIFY(!harness->navigator().contains(loading));
}

void TestRegistrationModes::menuButtonOpensTheMenuOnTheLeftEdge() {
    auto harness = harnessFor(QStringLiteral("/sinnada"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinnada"));
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QTest::mouseClick(
        childNamed<TitleBar>(childNamed<RegistrationView>(screen, "readyView"), "titleBar")
            ->leadingButton(),
        Qt::LeftButton);
    Navigator& navigator = harness->navigator();
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.kindAt(1), Navigator::Kind::Panel);
    auto* menu = qobject_cast<Menu*>(navigator.top());
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->mapTo(&navigator, QPoint(0, 0)).x(), 0);
    // A back request closes only the panel.
    navigator.back();
    QCOMPARE(navigator.top(), screen);
}

void TestRegistrationModes::cameraBoxGeometry() {
    auto harness = harnessFor(QStringLiteral("/sinubicacion"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    QTRY_VERIFY(screen->findChild<CameraBox*>("cameraBox"));
    CameraBox* box = screen->findChild<CameraBox*>("cameraBox");
    const QWidget* row = box->parentWidget();
    const int W = row->width();
    const int cellLeft = int(std::lround(W * 4 / 12.0));
    const int cell = int(std::lround(W * 8 / 12.0)) - cellLeft;
    QTRY_COMPARE(box->height(), int(std::lround(harness->view.height() * 0.29)));
    QCOMPARE(box->width(), int(cell * 10.0 / 12.0));
    QCOMPARE(box->x(), cellLeft + (cell - box->width()) / 2);
    QCOMPARE(gapBetween(screen->findChild<QWidget*>("questionBand"), row),
             RegistrationView::cameraGap);

    QToolButton* button = childNamed<QToolButton>(box, "cameraButton");
    QCOMPARE(button->size(), QSize(40, 40));
    QCOMPARE(button->geometry().right(), box->width() - 1 - 8);
    QCOMPARE(button->geometry().bottom(), box->height() - 1 - 8);
    QCOMPARE(button->accessibleName(), QStringLiteral("Cámara"));
    QVERIFY(shown(button));
    QCOMPARE(childNamed<CameraPreview>(box, "cameraPreview")->geometry(), box->rect());
}

void TestRegistrationModes::cameraButtonOnlyWritesItsLine() {
    auto harness = harnessFor(QStringLiteral("/completo"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/completo"));
    QTRY_VERIFY(screen->findChild<CameraBox*>("cameraBox"));
    // The controller handed over by the preview is the last start step.
    QTRY_VERIFY(screen->state().macOSController);
    const int lists = harness->camera.listCalls;
    const int previews = harness->camera.previews.size();
    CameraController* controller = screen->state().macOSController;
    const auto id = screen->state().cameraId;
    harness->consoleLines.clear();

    QTest::mouseClick(childNamed<QToolButton>(screen, "cameraButton"), Qt::LeftButton);
    QCOMPARE(harness->consoleLines, QStringList{QStringLiteral("No hay cámaras disponibles.")});
    QCOMPARE(harness->camera.listCalls, lists);
    // The line is written within the click; nothing else is started by it, so the state
    // read right after it is the state for good.
    QCOMPARE(harness->camera.previews.size(), previews);
    QCOMPARE(screen->state().macOSController.data(), controller);
    QCOMPARE(screen->state().cameraId, id);
}

void TestRegistrationModes::previewHandsEachControllerToTheScreen() {
    auto harness = harnessFor(QStringLiteral("/sinubicacion"));
    harness->camera.cameras = {QStringLiteral("cam-a"), QStringLiteral("cam-b")};
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    QTRY_VERIFY(screen->findChild<CameraBox*>("cameraBox"));
    auto* preview =
        qobject_cast<FakeCameraPreview*>(childNamed<CameraPreview>(screen, "cameraPreview"));
    QVERIFY(preview);
    // The first camera listed reaches the preview, and its controller reaches the screen.
    QTRY_COMPARE(preview->cameraId, QStringLiteral("cam-a"));
    QTRY_COMPARE(screen->state().macOSController.data(),
                 static_cast<CameraController*>(preview->controller));
    QCOMPARE(screen->state().cameraId, std::optional<QString>(QStringLiteral("cam-a")));

    // inicio again with another first camera: the next redraw reopens the preview on it and
    // the new controller replaces the old one.
    harness->camera.cameras = {QStringLiteral("cam-b")};
    screen->inicio();
    QTRY_COMPARE(screen->state().cameraId, std::optional<QString>(QStringLiteral("cam-b")));
    QCOMPARE(preview->cameraId, QStringLiteral("cam-a")); // no redraw yet
    // A tap redraws.
    QTest::mouseClick(childNamed<ImageButton>(screen, "entryButton"), Qt::LeftButton);
    QTRY_COMPARE(preview->cameraId, QStringLiteral("cam-b"));
    QTRY_COMPARE(screen->state().macOSController.data(),
                 static_cast<CameraController*>(preview->controller));

    // An empty list leaves the identifier as it was.
    // The failed list asked after it is answered after it.
    harness->camera.cameras.clear();
    screen->inicio();
    harness->camera.listError = QStringLiteral("sin cámaras");
    screen->inicio();
    QTRY_VERIFY(harness->errorLines.contains(QStringLiteral("sin cámaras")));
    QCOMPARE(screen->state().cameraId, std::optional<QString>(QStringLiteral("cam-b")));
}

void TestRegistrationModes::unavailableCameraShowsACalmEmptyState() {
    auto harness = harnessFor(QStringLiteral("/sinubicacion"));
    harness->camera.autoOpen = false;
    harness->camera.cameras.clear();
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    QTRY_VERIFY(screen->findChild<CameraBox*>("cameraBox"));
    CameraBox* box = screen->findChild<CameraBox*>("cameraBox");
    emit childNamed<CameraPreview>(box, "cameraPreview")->unavailable(QStringLiteral("no device"));
    auto* label = box->findChild<QLabel*>(QStringLiteral("cameraUnavailable"));
    QVERIFY(shown(label));
    QCOMPARE(label->text(), QStringLiteral("Cámara no disponible"));
    QVERIFY(!shown(childNamed<CameraPreview>(box, "cameraPreview")));
    QVERIFY(!screen->state().macOSController);
    QVERIFY(!screen->state().cameraId);
    // The rest of the screen works as usual.
    QVERIFY(shown(childNamed<ImageButton>(screen, "entryButton")));
}

void TestRegistrationModes::heldPhotoReplacesTheLivePicture() {
    auto harness = harnessFor(QStringLiteral("/sinubicacion"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    QTRY_VERIFY(screen->findChild<CameraBox*>("cameraBox"));
    CameraBox* box = screen->findChild<CameraBox*>("cameraBox");
    QVERIFY(shown(childNamed<CameraPreview>(box, "cameraPreview")));
    box->setHeldPhoto(harness->tempPath() + QStringLiteral("/captura.png"));
    QVERIFY(!shown(childNamed<CameraPreview>(box, "cameraPreview")));
    QVERIFY(!shown(childNamed<QToolButton>(box, "cameraButton")));
    box->setHeldPhoto(QString());
    QVERIFY(shown(childNamed<CameraPreview>(box, "cameraPreview")));
    QVERIFY(shown(childNamed<QToolButton>(box, "cameraButton")));
}

void TestRegistrationModes::heldPhotoIsReadFromTheFileEachTime() {
    auto harness = harnessFor(QStringLiteral("/sinubicacion"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinubicacion"));
    // The box is driven directly here, once the screen has stopped redrawing it.
    // The controller handed over by the preview is the screen's last start step.
    QTRY_VERIFY(screen->state().macOSController);
    CameraBox* box = screen->findChild<CameraBox*>("cameraBox");
    HeldPhoto* view = childNamed<HeldPhoto>(box, "heldPhotoArea");
    auto* spinner = view->findChild<QWidget*>(QStringLiteral("heldPhotoSpinner"));
    auto* error = view->findChild<QLabel*>(QStringLiteral("heldPhotoError"));
    const QString path = harness->tempPath() + QStringLiteral("/captura.png");
    auto write = [&path](const QSize& size, const QColor& colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path, "PNG");
    };

    // A missing file: the spinner while the check runs, then the error text.
    box->setHeldPhoto(path, 1);
    QCOMPARE(view->state(), HeldPhoto::State::Checking);
    QVERIFY(shown(spinner));
    QTRY_COMPARE(view->state(), HeldPhoto::State::Error);
    QVERIFY(shown(error));
    QCOMPARE(error->text(), QStringLiteral("Error al cargar la imagen"));
    QVERIFY(!shown(spinner));

    // The file as written, fitted whole into the box keeping its proportions.
    QVERIFY(write(QSize(400, 225), Qt::red));
    box->setHeldPhoto(path, 2);
    QTRY_COMPARE(view->state(), HeldPhoto::State::Showing);
    QVERIFY(!shown(error));
    QCOMPARE(view->image().pixelColor(0, 0), QColor(Qt::red));
    const QRect target = view->target();
    QVERIFY(view->rect().contains(target));
    QVERIFY(target.width() == view->width() || target.height() == view->height());
    QVERIFY(std::abs(double(target.width()) / target.height() - 400.0 / 225.0) < 0.02);

    // The same path rewritten by the next capture shows the new content, never the old.
    QVERIFY(write(QSize(400, 300), Qt::blue));
    box->setHeldPhoto(path, 3);
    QTRY_COMPARE(view->state(), HeldPhoto::State::Showing);
    QCOMPARE(view->image().size(), QSize(400, 300));
    QCOMPARE(view->image().pixelColor(0, 0), QColor(Qt::blue));
}

QTEST_MAIN(TestRegistrationModes)
#include "tst_registration_modes.moc"
