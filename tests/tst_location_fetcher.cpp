// The location steps on their own, without a screen: the service and permission checks, the
// refusal rule, the position requests and what becomes of answers that arrive too late.

#include "app_harness.h"
#include "core/platform/geolocation_service.h"
#include "registration/location_fetcher.h"
#include "registration_fixture.h"
#include "ui/app_context.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"

#include <memory>
#include <optional>
#include <QTest>
#include <QTimer>

// The permission table holds LocationPermission in a column, and QTest stores and fetches cells
// through the meta-type system, so the enum is declared to it.
Q_DECLARE_METATYPE(LocationPermission)

namespace {
const QString kTitle = QStringLiteral("Permiso requerido");
} // namespace

using registration_test::dialogsTitled;

class TestLocationFetcher : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and, in a data-driven test, before each row, so no row sees
    // the answers of the one before.
    void init();
    void cleanup();
    void permission_data();
    void permission();
    void aSecondRefusalShowsTheDialog();
    void aFailedPositionIsLoggedAndReportedAsFailed();
    void withoutAServiceNothingIsAsked();
    void answersAfterTheEndAreDropped();

private:
    std::unique_ptr<AppHarness> harness;
    std::unique_ptr<LocationFetcher> fetcher;
    // Read by the fetcher's owner check. Setting it to false plays the end of the owner while
    // answers are still on their way.
    bool active = true;
    // Three states: empty while the step is running, then true or false as it reported. Tests that
    // run a second step empty it first.
    std::optional<bool> result;
    QList<GeoPosition> received;

    // The owner check reads `active` through `this` at the time of each call, so a test can end
    // the owner after the fetcher is built.
    void make(bool permissionOnConsole, AppContext& context) {
        fetcher = std::make_unique<LocationFetcher>(context, permissionOnConsole,
                                                    [this] { return active; });
        connect(fetcher.get(), &LocationFetcher::positionReceived, this,
                [this](GeoPosition position) { received << position; });
    }
    // Every answer already queued on the event loop has arrived.
    static bool drained() {
        bool reached = false;
        // The zero timer fires once the event loop gets round to it, behind what was queued
        // before. The result is false if five seconds pass first.
        QTimer::singleShot(0, [&reached] { reached = true; });
        return QTest::qWaitFor([&reached] { return reached; }, 5000);
    }
    std::function<void(bool)> record() {
        return [this](bool ok) { result = ok; };
    }
};

void TestLocationFetcher::init() {
    harness = std::make_unique<AppHarness>(AppHarness::Options{.start = false});
    // Without an automatic position a request stays pending until the test answers or fails it, so
    // each test decides when the answer comes.
    harness->geolocation.autoPosition.reset();
    active = true;
    result.reset();
    received.clear();
}

void TestLocationFetcher::cleanup() {
    // The fetcher goes first because it was built on the harness's context.
    fetcher.reset();
    harness.reset();
}

// One row per answer of the service and permission checks: what reaches the console, whether
// a position is requested, and how the step ends.
void TestLocationFetcher::permission_data() {
    QTest::addColumn<bool>("serviceOn");
    QTest::addColumn<LocationPermission>("state");
    QTest::addColumn<bool>("permissionOnConsole");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("asksPosition");

    QTest::newRow("granted") << true << LocationPermission::WhileInUse << false
                             << QStringList{"19.5", "-99.25"} << true;
    QTest::newRow("granted, state on console")
        << true << LocationPermission::Always << true
        << QStringList{"Permiso actual de ubicación: always", "19.5", "-99.25"} << true;
    // The permission is granted and its state is wanted on the console, yet the service line alone
    // is expected: the service check comes first and ends the step before the permission is looked
    // at.
    QTest::newRow("service off") << false << LocationPermission::WhileInUse << true
                                 << QStringList{"El servicio de ubicación está desactivado."}
                                 << false;
    QTest::newRow("refused once")
        << true << LocationPermission::Denied << false
        << QStringList{"Permiso de ubicación denegado. Abriendo configuración..."} << false;
    // The state line comes before the refusal line, so the state is logged even when the answer is
    // a refusal.
    QTest::newRow("refused for good")
        << true << LocationPermission::DeniedForever << true
        << QStringList{"Permiso actual de ubicación: deniedForever",
                       "El permiso de ubicación está permanentemente denegado."}
        << false;
}

void TestLocationFetcher::permission() {
    QFETCH(bool, serviceOn);
    QFETCH(LocationPermission, state);
    QFETCH(bool, permissionOnConsole);
    QFETCH(QStringList, lines);
    QFETCH(bool, asksPosition);

    harness->geolocation.serviceEnabled = serviceOn;
    harness->geolocation.permission = state;
    make(permissionOnConsole, harness->context());
    fetcher->getPermission(record());
    // A granted row stops at a pending position and the others at a result, so the wait accepts
    // either; the next line tells which of the two it had to be.
    QTRY_VERIFY(result.has_value() || harness->geolocation.pendingPositions() == 1);
    QCOMPARE(harness->geolocation.pendingPositions(), asksPosition ? 1 : 0);
    if (asksPosition) {
        QCOMPARE(harness->geolocation.lastAccuracy, LocationAccuracy::High);
        QCOMPARE(harness->geolocation.lastDistanceFilter, 0);
        QVERIFY(!result.has_value()); // the step ends with the position
        harness->geolocation.answerPosition({19.5, -99.25});
        QTRY_VERIFY(result.has_value());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().latitude, 19.5);
        QCOMPARE(received.first().longitude, -99.25);
    } else {
        QVERIFY(received.isEmpty());
    }
    // True in all five rows, also with the service off or the permission refused. The step reports
    // false when the position fails or there is no service object.
    QCOMPARE(*result, true);
    // A refusal repeats the check once, silently: its line comes again only with the dialog.
    if (state == LocationPermission::Denied || state == LocationPermission::DeniedForever) {
        QCOMPARE(fetcher->permissionRetries(), 1);
        QTRY_COMPARE(dialogsTitled(harness->navigator(), kTitle).size(), 1);
        // Just the first lines are compared, since the repeat that opens the dialog writes its
        // line again after them.
        QCOMPARE(harness->consoleLines.mid(0, lines.size()), lines);
    } else {
        QCOMPARE(harness->consoleLines, lines);
        QCOMPARE(fetcher->permissionRetries(), 0);
    }
    // A disabled service and a refusal are ordinary outcomes: they go to the console, not to the
    // error log.
    QVERIFY(harness->errorLines.isEmpty());
}

void TestLocationFetcher::aSecondRefusalShowsTheDialog() {
    harness->geolocation.permission = LocationPermission::Denied;
    make(false, harness->context());
    fetcher->getPermission(record());
    // The first refusal repeats the check; the repeat is refused too and opens the dialog.
    QTRY_COMPARE(dialogsTitled(harness->navigator(), kTitle).size(), 1);
    // One check from the call above and one from the automatic repeat.
    QCOMPARE(harness->geolocation.permissionChecks, 2);
    QCOMPARE(fetcher->permissionRetries(), 1);

    // Granted at the next check: the position comes and no further dialog opens.
    harness->geolocation.permission = LocationPermission::WhileInUse;
    // Emptied so that the final comparison waits for the new answer and is not met by the earlier
    // true.
    result.reset();
    fetcher->getPermission(record());
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.answerPosition({1.0, 2.0});
    QTRY_COMPARE(result, std::optional<bool>(true));
    // Still one: the dialog of the second refusal is there, and the granted check added none.
    QCOMPARE(dialogsTitled(harness->navigator(), kTitle).size(), 1);
}

void TestLocationFetcher::aFailedPositionIsLoggedAndReportedAsFailed() {
    make(false, harness->context());
    // Goes straight to the position request, without the service and permission checks.
    fetcher->getCurrentLocation(record());
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.failPosition(QStringLiteral("sin señal"));
    QTRY_COMPARE(result, std::optional<bool>(false));
    QVERIFY(received.isEmpty());
    QCOMPARE(harness->errorLines, QStringList{QStringLiteral("sin señal")});
    QVERIFY(harness->consoleLines.isEmpty());
}

void TestLocationFetcher::withoutAServiceNothingIsAsked() {
    AppContext context = harness->context();
    // The pointer is cleared in a local copy, so the harness keeps its own service and can show at
    // the end that it was not asked.
    context.geolocation = nullptr;
    make(false, context);
    fetcher->getPermission(record());
    // Compared without waiting: with no service the callback runs before getPermission returns.
    QCOMPARE(result, std::optional<bool>(false));
    QCOMPARE(harness->errorLines, QStringList{QStringLiteral("No hay servicio de ubicación")});
    result.reset();
    fetcher->getCurrentLocation(record());
    QCOMPARE(result, std::optional<bool>(false));
    QCOMPARE(harness->geolocation.serviceChecks, 0);
}

// Once the owner is done (its screen has left the stack), answers change nothing and open
// nothing.
void TestLocationFetcher::answersAfterTheEndAreDropped() {
    harness->geolocation.permission = LocationPermission::DeniedForever;
    make(true, harness->context());
    fetcher->getPermission(record());
    // Set before the event loop turns, so the service check has been started but its answer has
    // not been handled.
    active = false;
    QVERIFY(drained());
    QCOMPARE(harness->geolocation.serviceChecks, 1);
    // The service answer found the owner gone, so the step stopped there and did not go on to the
    // permission.
    QCOMPARE(harness->geolocation.permissionChecks, 0);

    // A position request that answers after the end.
    active = true;
    fetcher->getCurrentLocation(record());
    active = false;
    // The request is made during the call itself, so it is pending although the owner has ended
    // since.
    QCOMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.answerPosition({3.0, 4.0});
    QVERIFY(received.isEmpty());
    QVERIFY(!result.has_value());
    QVERIFY(harness->consoleLines.isEmpty());
    QCOMPARE(dialogsTitled(harness->navigator(), kTitle).size(), 0);
}

QTEST_MAIN(TestLocationFetcher)
#include "tst_location_fetcher.moc"
