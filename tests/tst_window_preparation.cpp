// The window is prepared through the window service in a fixed order; a failing call stops
// the preparation there, and the window is still shown.

#include "app/window_preparation.h"
#include "app_harness.h"
#include "core/console.h"

#include <QTest>

// Checks the exact sequence of calls that prepareWindow makes on a recording window service, and
// what reaches the console when a call fails or a service is absent. Qt Test pairs each slot with
// the _data slot of the same name and runs it once per row, with fresh local objects each time.
// Results are awaited with QTRY_COMPARE, which runs the event loop while it polls, so calls may
// still arrive after prepareWindow has returned.
class TestWindowPreparation : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void aFailingCallStillShowsTheWindow_data();
    void aFailingCallStillShowsTheWindow();
    void missingServicesWriteAConsoleLine();
};

namespace {
// Calls expected whatever state the window starts in. The comparison is by exact text, arguments
// included.
const QStringList kTail = {
    "setSize(950x750)",
    "center",
    "setMinimumSize(950x750)",
    "setMaximumSize(950x750)",
    "setFullScreen(false)",
    "setBackgroundColor(0)",
    "show",
    "focus",
};
}

void TestWindowPreparation::order_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QStringList>("calls");

    const QStringList head = {"ensureInitialized", "waitUntilReadyToShow"};
    QTest::newRow("normal window") << false << false << false << head + kTail;
    // Each set flag adds one undo call before the tail, so setFullScreen(false) is expected twice
    // here: once in the head and once in kTail.
    QTest::newRow("full screen, maximised and minimised")
        << true << true << true
        << head + QStringList{"setFullScreen(false)", "unmaximize", "restore"} + kTail;
    QTest::newRow("maximised") << false << true << false
                               << head + QStringList{"unmaximize"} + kTail;
}

void TestWindowPreparation::order() {
    QFETCH(bool, fullScreen);
    QFETCH(bool, maximized);
    QFETCH(bool, minimized);
    QFETCH(QStringList, calls);

    RecordingWindowService window;
    window.fullScreen = fullScreen;
    window.maximized = maximized;
    window.minimized = minimized;
    Console console(nullptr);
    // Declared last, so it is destroyed before the window and console that the preparation uses.
    QObject context;
    prepareWindow(window, console, &context);
    QTRY_COMPARE(window.calls, calls);
}

void TestWindowPreparation::aFailingCallStillShowsTheWindow_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("centre") << "center";
    QTest::newRow("maximum size") << "setMaximumSize(950x750)";
    QTest::newRow("show") << "show";
}

void TestWindowPreparation::aFailingCallStillShowsTheWindow() {
    QFETCH(QString, failing);
    RecordingWindowService window;
    window.failingCall = failing;
    Console console(nullptr);
    QStringList lines;
    // Connected before the preparation starts, so that no line is missed.
    connect(&console, &Console::lineWritten, [&](const QString& line) { lines << line; });
    QObject context;
    prepareWindow(window, console, &context);
    QTRY_COMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(failing + QStringLiteral(" failed")));
    // The steps after the failing one are skipped; the window is shown and focused all the
    // same, unless showing it is what failed.
    const QStringList after = failing == QLatin1String("show")
                                  ? QStringList()
                                  : QStringList{QStringLiteral("show"), QStringLiteral("focus")};
    // The failing call is itself recorded, so the comparison starts one past it: for "center" the
    // size limits must be absent and only show and focus remain.
    QTRY_COMPARE(window.calls.mid(window.calls.indexOf(failing) + 1), after);
}

void TestWindowPreparation::missingServicesWriteAConsoleLine() {
    AppHarness harness(AppHarness::Options{.start = false});
    // Services without the folder service: the start goes on with one line naming it.
    PlatformServices partial;
    partial.preferences = harness.preferences.get();
    partial.geolocation = &harness.geolocation;
    partial.urlOpener = &harness.urlOpener;
    partial.makeTransport = harness.services.makeTransport;
    Console console(nullptr);
    QStringList lines;
    connect(&console, &Console::lineWritten, [&](const QString& line) { lines << line; });
    QWidget view;
    const SystemClock clock;
    // The line count is checked without waiting, so the line must be written inside this
    // constructor.
    App app(partial, ServiceConfig{}, &view, clock,
            App::Options{.followApplicationState = false, .prepareWindow = false}, &console);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QLatin1String("folder")));
}

QTEST_MAIN(TestWindowPreparation)
#include "tst_window_preparation.moc"
