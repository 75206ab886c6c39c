// A screen whose available area leaves less than 950 by 750 inside the window's frame: the
// window takes the room there is and its page scrolls, so that every control can still be
// reached; the focused control is scrolled into view. A screen large enough changes nothing.

#include "app/app.h"
#include "app_harness.h"
#include "core/console.h"
#include "fixed_screen_service.h"
#include "host/main_window.h"
#include "host/qt_window_service.h"
#include "ui/shell.h"

#include <memory>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {
const QString kPromotionsPath = QStringLiteral("/php/mostrar_promos.php");

// The app started in a real main window on a display of the given size.
struct WindowedApp {
    explicit WindowedApp(const QRect& available) : screens(available), service(&window, &screens) {
        harness.services.window = &service;
        auto fake = std::make_unique<FakeTransport>();
        transport = fake.get();
        app = std::make_unique<App>(harness.services, harness.config, window.contentView(), clock,
                                    App::Options{.followApplicationState = false}, &console,
                                    std::move(fake));
        app->start();
    }

    AppHarness harness{AppHarness::Options{.start = false}};
    MainWindow window;
    FixedScreenService screens;
    QtWindowService service;
    Console console{nullptr};
    const SystemClock clock;
    FakeTransport* transport = nullptr;
    std::unique_ptr<App> app;
};

// The controls that Tab stops at in `layer`, in the order of the focus chain.
QList<QWidget*> tabStops(QWidget* layer) {
    QList<QWidget*> stops;
    for (QWidget* w = layer->nextInFocusChain(); w && w != layer; w = w->nextInFocusChain()) {
        if (layer->isAncestorOf(w) && w->isVisibleTo(layer->window()) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !stops.contains(w))
            stops << w;
    }
    return stops;
}

// Whether every widget between `control` and its window shows all of it.
bool unclipped(const QWidget* control) {
    QRect rect = control->rect();
    const QWidget* child = control;
    for (const QWidget* parent = control->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        rect.translate(child->pos());
        if (!parent->rect().contains(rect))
            return false;
    }
    return true;
}

// The part of the window that shows the content: the scroll area's viewport, or the content.
QRect shownArea(const MainWindow& window) {
    const QWidget* shown = window.scrollArea() ? window.scrollArea()->viewport()
                                               : static_cast<const QWidget*>(window.contentView());
    return QRect(shown->mapTo(&window, QPoint()), shown->size());
}
} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void everyControlIsReachable_data();
    void everyControlIsReachable();
    void aLargeScreenChangesNothing();
};

void TestSmallScreen::everyControlIsReachable_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QString>("route");

    const QList<QPair<const char*, QRect>> screens = {
        {"1024x768", QRect(0, 0, 1024, 768)},
        {"1280x720", QRect(0, 0, 1280, 720)},
        {"1366x768, 26 px task bar", QRect(0, 0, 1366, 742)},
        {"1920x1080 at 150 %, 36 px task bar", QRect(0, 0, 1280, 684)},
    };
    const QStringList routes = {"/home",   "/sinnada",    "/completo",
                                "/perfil", "/calendario", "/beneficios"};
    for (const auto& [name, available] : screens) {
        for (const QString& route : routes)
            QTest::addRow("%s, %s", name, qPrintable(route)) << available << route;
    }
}

void TestSmallScreen::everyControlIsReachable() {
    QFETCH(QRect, available);
    QFETCH(QString, route);
    WindowedApp started(available);
    MainWindow& window = started.window;
    QTRY_VERIFY(window.isActiveWindow());
    // Once framed, the whole window lies on the screen, cut to the room its real frame leaves
    // (the offscreen platform's is thin: on 1024 by 768 the whole window fits), and scrolls
    // where it is cut.
    QTRY_VERIFY(!window.geometry().contains(window.frameGeometry()));
    QTRY_VERIFY(available.contains(window.frameGeometry()));
    const bool cut = window.height() < MainWindow::contentSize.height();
    QCOMPARE(window.scrollArea() != nullptr, cut);
    if (cut)
        QCOMPARE(window.frameGeometry().height(), available.height());

    // The promotions strip's button is the lowest control of the registration screens.
    started.transport->answers[kPromotionsPath] = FakeTransport::answered("1");
    Shell& shell = started.app->shell();
    if (route != QLatin1String("/home"))
        shell.navigator().replaceRoute(route);
    else // the caret stays in the form's first field, where the form put it
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->objectName() == QLatin1String("userField"));
    if (route == QLatin1String("/sinnada") || route == QLatin1String("/completo"))
        QTRY_VERIFY(shell.findChild<QWidget*>(QStringLiteral("showPromotions")) &&
                    shell.findChild<QWidget*>(QStringLiteral("showPromotions"))->isVisible());
    QTRY_VERIFY(!tabStops(shell.activeLayer()).isEmpty());
    const QList<QWidget*> stops = tabStops(shell.activeLayer());
    // It scrolls up and down only: every screen here is wide enough for the content and a
    // scroll bar.
    if (cut) {
        QTRY_COMPARE(window.scrollArea()->viewport()->width(), window.contentView()->width());
        QVERIFY(!window.scrollArea()->horizontalScrollBar()->isVisible());
    }
    const QRect shown = shownArea(window);
    // The control the screen opens on is in view without a key pressed.
    QTRY_VERIFY(QApplication::focusWidget());
    QTRY_VERIFY2(shown.contains(QRect(QApplication::focusWidget()->mapTo(&window, QPoint()),
                                      QApplication::focusWidget()->size())),
                 qPrintable(QApplication::focusWidget()->objectName()));
    for (QWidget* control : stops) {
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
        const QRect at(control->mapTo(&window, QPoint()), control->size());
        QVERIFY2(shown.contains(at), qPrintable(control->objectName()));
        // Not cut by a scrolling area inside the screen either.
        QVERIFY2(unclipped(control), qPrintable(control->objectName()));
    }
}

void TestSmallScreen::aLargeScreenChangesNothing() {
    WindowedApp started(QRect(0, 0, 1920, 1040));
    QTRY_VERIFY(started.window.isActiveWindow());
    QCOMPARE(started.window.size(), MainWindow::contentSize);
    QCOMPARE(started.window.minimumSize(), MainWindow::contentSize);
    QCOMPARE(started.window.maximumSize(), MainWindow::contentSize);
    QVERIFY(!started.window.scrollArea());
    QCOMPARE(started.window.centralWidget(), started.window.contentView());
}

QTEST_MAIN(TestSmallScreen)
#include "tst_small_screen.moc"
