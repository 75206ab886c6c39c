// The location steps of the registration screens that carry a position (Completo, SinFoto):
// the service and permission checks, the refusal rule with its one silent repeat, the
// permission dialog, the console lines and the held position.

#include "registration/image_button.h"
#include "registration/location_fetcher.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "ui/app_lifecycle.h"
#include "widget_lookup.h"

#include <QLabel>
#include <QPushButton>

using namespace registration_test;

namespace {
const QString kTitle = QStringLiteral("Permiso requerido");
const QString kDenied = QStringLiteral("Permiso de ubicación denegado. Abriendo configuración...");
const QString kDeniedForever =
    QStringLiteral("El permiso de ubicación está permanentemente denegado.");
const QString kServiceOff = QStringLiteral("El servicio de ubicación está desactivado.");

bool buttonsShown(RegistrationScreen* screen) {
    return screen->findChild<RegistrationView*>("readyView") &&
           childNamed<ImageButton>(screen, "entryButton")->isVisible() &&
           childNamed<ImageButton>(screen, "exitButton")->isVisible();
}

// What the location notice says, or an empty text when it is hidden.
QString noticeText(RegistrationScreen* screen) {
    if (!screen->findChild<RegistrationView*>("readyView") ||
        !childNamed<QWidget>(screen, "locationNotice")->isVisible())
        return QString();
    return childNamed<QWidget>(screen, "locationNotice")
        ->findChild<QLabel*>("takingLocation")
        ->text();
}

bool hintShown(RegistrationScreen* screen) {
    return childNamed<QWidget>(screen, "locationNotice")
        ->findChild<QLabel*>("locationHint")
        ->isVisible();
}

bool progressShown(RegistrationScreen* screen) {
    return childNamed<QWidget>(screen, "locationNotice")
        ->findChild<QWidget*>("locationProgress")
        ->isVisible();
}

const QString kTaking = QStringLiteral("Tomando Ubicación");
const QString kNoLocation = QStringLiteral("No se pudo obtener la ubicación");
} // namespace

class TestLocation : public QObject {
    Q_OBJECT

private slots:
    void grantedAtCreation_data();
    void grantedAtCreation();
    void refusalRepeatsOnceThenShowsTheDialog_data();
    void refusalRepeatsOnceThenShowsTheDialog();
    void serviceOffOnlyWritesItsLine_data();
    void serviceOffOnlyWritesItsLine();
    void overlappingChecksKeepTheLastPosition();
    void failedPositionKeepsWhatWasHeld();
    void completoListsCamerasOnlyAfterThePosition();
    void tapKeepsTheHeldPositionUntilTheFreshOneArrives();
    void noPositionShowsAMessageAndRecovers_data();
    void noPositionShowsAMessageAndRecovers();
    void thePositionBoundIsThirtySeconds();

private:
    void locationModes();
};

void TestLocation::locationModes() {
    QTest::addColumn<QString>("route");
    QTest::newRow("Completo") << "/completo";
    QTest::newRow("SinFoto") << "/sinfoto";
}

void TestLocation::grantedAtCreation_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("Completo") << "/completo" << QStringList{"19.4326", "-99.1332"};
    QTest::newRow("SinFoto") << "/sinfoto"
                             << QStringList{"Permiso actual de ubicación: whileInUse", "19.4326",
                                            "-99.1332"};
}

void TestLocation::grantedAtCreation() {
    QFETCH(QString, route);
    QFETCH(QStringList, lines);
    auto harness = harnessFor(route);
    harness->geolocation.autoPosition.reset();
    RegistrationScreen* screen = openRoute(*harness, route);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    QVERIFY(!buttonsShown(screen));
    QCOMPARE(harness->geolocation.lastAccuracy, LocationAccuracy::High);
    QCOMPARE(harness->geolocation.lastDistanceFilter, 0);

    harness->geolocation.answerPosition({19.4326, -99.1332});
    QTRY_VERIFY(buttonsShown(screen));
    QCOMPARE(harness->consoleLines, lines);
    QVERIFY(screen->state().hasPosition);
    QCOMPARE(screen->state().position->latitude, 19.4326);
    QCOMPARE(screen->state().position->longitude, -99.1332);
    QVERIFY(dialogsTitled(harness->navigator(), kTitle).isEmpty());
    QCOMPARE(screen->location().permissionRetries(), 0);
}

void TestLocation::refusalRepeatsOnceThenShowsTheDialog_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<LocationPermission>("permission");
    QTest::addColumn<QString>("line");
    for (const char* route : {"/completo", "/sinfoto"}) {
        QTest::addRow("%s denied", route)
            << QString::fromLatin1(route) << LocationPermission::Denied << kDenied;
        QTest::addRow("%s denied for ever", route)
            << QString::fromLatin1(route) << LocationPermission::DeniedForever << kDeniedForever;
    }
}

void TestLocation::refusalRepeatsOnceThenShowsTheDialog() {
    QFETCH(QString, route);
    QFETCH(LocationPermission, permission);
    QFETCH(QString, line);

    auto harness = harnessFor(route);
    harness->geolocation.permission = permission;
    RegistrationScreen* screen = openRoute(*harness, route);
    Navigator& navigator = harness->navigator();

    // Creation: a silent repeat, then one dialog; the buttons stay hidden.
    // The dialog comes from the second refusal's answer; the checks are counted as they are
    // asked. The foreground return below shows that no further check was left running.
    QTRY_COMPARE(dialogsTitled(navigator, kTitle).size(), 1);
    QCOMPARE(harness->geolocation.permissionChecks, 2);
    QCOMPARE(harness->geolocation.positionRequests, 0);
    QCOMPARE(harness->consoleLines.count(line), 2);
    QCOMPARE(screen->location().permissionRetries(), 1);
    QVERIFY(!screen->state().hasPosition);
    QVERIFY(!buttonsShown(screen));
    QVERIFY(childNamed<QWidget>(screen, "locationNotice")->isVisibleTo(screen));

    ModalDialog* dialog = dialogsTitled(navigator, kTitle).first();
    QCOMPARE(dialog->text(), QStringLiteral("Por favor activa el permiso de ubicación en "
                                            "Preferencias del Sistema > Seguridad y privacidad > "
                                            "Ubicación."));
    QCOMPARE(dialog->button(0)->text(), QStringLiteral("Ok"));
    QVERIFY(!dialog->button(1));
    QTest::mouseClick(dialog->button(0), Qt::LeftButton);
    QVERIFY(dialogsTitled(navigator, kTitle).isEmpty());
    QCOMPARE(navigator.top(), screen);

    // Back in the foreground: the dialog comes up at once, without another silent check.
    emit harness->context().lifecycle.resumed();
    QTRY_COMPARE(dialogsTitled(navigator, kTitle).size(), 1);
    QCOMPARE(harness->geolocation.permissionChecks, 3);
    QCOMPARE(dialogsTitled(navigator, kTitle).size(), 1);

    // An outside click closes it too.
    navigator.back();
    QVERIFY(dialogsTitled(navigator, kTitle).isEmpty());

    // Granted meanwhile in the system settings: the next return fetches the position.
    harness->geolocation.permission = LocationPermission::Always;
    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(buttonsShown(screen));
    QVERIFY(dialogsTitled(navigator, kTitle).isEmpty());
    QCOMPARE(screen->location().permissionRetries(), 1);
    // This check was asked after every earlier one had been answered: one each time.
    QCOMPARE(harness->geolocation.permissionChecks, 4);
    QCOMPARE(harness->consoleLines.count(line), 3);
}

void TestLocation::serviceOffOnlyWritesItsLine_data() {
    locationModes();
}

void TestLocation::serviceOffOnlyWritesItsLine() {
    QFETCH(QString, route);
    auto harness = harnessFor(route);
    harness->geolocation.serviceEnabled = false;
    RegistrationScreen* screen = openRoute(*harness, route);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QTRY_COMPARE(harness->consoleLines, QStringList{kServiceOff});
    QCOMPARE(harness->geolocation.permissionChecks, 0);
    QCOMPARE(harness->geolocation.positionRequests, 0);
    QCOMPARE(screen->location().permissionRetries(), 0);
    QVERIFY(dialogsTitled(harness->navigator(), kTitle).isEmpty());
    QVERIFY(!buttonsShown(screen));

    // The next check looks again. It ends after anything the first one could have started:
    // the line once, one permission check and one position, both from this check.
    harness->geolocation.serviceEnabled = true;
    emit harness->context().lifecycle.resumed();
    QTRY_VERIFY(buttonsShown(screen));
    QCOMPARE(harness->consoleLines.count(kServiceOff), 1);
    QCOMPARE(harness->geolocation.serviceChecks, 2);
    QCOMPARE(harness->geolocation.permissionChecks, 1);
    QCOMPARE(harness->geolocation.positionRequests, 1);
}

void TestLocation::overlappingChecksKeepTheLastPosition() {
    auto harness = harnessFor(QStringLiteral("/sinfoto"));
    harness->geolocation.autoPosition.reset();
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinfoto"));
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    emit harness->context().lifecycle.resumed();
    emit harness->context().lifecycle.resumed();
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 3);

    harness->geolocation.answerPosition({10.0, -10.0});
    QTRY_VERIFY(screen->state().hasPosition);
    harness->geolocation.answerPosition({20.5, -20.5});
    harness->geolocation.answerPosition({30.25, -30.25});
    QTRY_COMPARE(screen->state().position->latitude, 30.25);
    QCOMPARE(screen->state().position->longitude, -30.25);
    QVERIFY(buttonsShown(screen));
    QVERIFY(harness->consoleLines.contains(QStringLiteral("-20.5")));
}

void TestLocation::failedPositionKeepsWhatWasHeld() {
    auto harness = harnessFor(QStringLiteral("/sinfoto"));
    harness->geolocation.autoPosition.reset();
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinfoto"));
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);

    // Before any position: the flag stays off, and no dialog opens.
    harness->geolocation.failPosition(QStringLiteral("sin señal"));
    QTRY_COMPARE(harness->errorLines.count(QStringLiteral("sin señal")), 1);
    QVERIFY(!screen->state().hasPosition);
    QVERIFY(!screen->state().position);
    QCOMPARE(harness->navigator().depth(), 1);

    // After a position: the held one stays.
    emit harness->context().lifecycle.resumed();
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.answerPosition({1.5, 2.5});
    QTRY_VERIFY(buttonsShown(screen));
    emit harness->context().lifecycle.resumed();
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.failPosition(QStringLiteral("sin señal"));
    QTRY_COMPARE(harness->errorLines.count(QStringLiteral("sin señal")), 2);
    QVERIFY(screen->state().hasPosition);
    QCOMPARE(screen->state().position->latitude, 1.5);
    QVERIFY(buttonsShown(screen));
}

void TestLocation::completoListsCamerasOnlyAfterThePosition() {
    // A failed position at creation skips the camera list.
    {
        auto harness = harnessFor(QStringLiteral("/completo"));
        harness->geolocation.autoPosition.reset();
        RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/completo"));
        QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
        harness->geolocation.failPosition(QStringLiteral("sin señal"));
        // A later position from a return to the foreground does not list them either. Its
        // checks are answered after anything the failure could have started.
        emit harness->context().lifecycle.resumed();
        QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
        QCOMPARE(harness->camera.listCalls, 0);
        QVERIFY(!screen->state().cameraId);
        harness->geolocation.answerPosition({1.0, 1.0});
        QTRY_VERIFY(buttonsShown(screen));
        // And once more: the next position request comes after anything that one started.
        emit harness->context().lifecycle.resumed();
        QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
        QCOMPARE(harness->camera.listCalls, 0);
        QVERIFY(!screen->state().cameraId);
    }
    // A refusal ends the check without an error: the camera list follows.
    {
        auto harness = harnessFor(QStringLiteral("/completo"));
        harness->geolocation.permission = LocationPermission::Denied;
        RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/completo"));
        QTRY_COMPARE(harness->camera.listCalls, 1);
        QTRY_COMPARE(screen->state().cameraId, std::optional<QString>("fake-camera-0"));
    }
    // A position: the camera list follows it.
    {
        auto harness = harnessFor(QStringLiteral("/completo"));
        harness->geolocation.autoPosition.reset();
        RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/completo"));
        // The position is asked after the service and permission checks: a list asked at
        // creation would be counted by now.
        QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
        QCOMPARE(harness->camera.listCalls, 0);
        harness->geolocation.answerPosition({1.0, 1.0});
        QTRY_COMPARE(harness->camera.listCalls, 1);
        QTRY_COMPARE(screen->state().cameraId, std::optional<QString>("fake-camera-0"));
    }
}

void TestLocation::tapKeepsTheHeldPositionUntilTheFreshOneArrives() {
    auto harness = harnessFor(QStringLiteral("/sinfoto"));
    harness->geolocation.autoPosition.reset();
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinfoto"));
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.answerPosition({5.5, 6.5});
    QTRY_VERIFY(buttonsShown(screen));

    QTest::mouseClick(childNamed<ImageButton>(screen, "exitButton"), Qt::LeftButton);
    const QList<ModalDialog*> confirmation =
        dialogsTitled(harness->navigator(), QStringLiteral("Quelvan Desktop"));
    QCOMPARE(confirmation.size(), 1);
    QCOMPARE(confirmation.first()->text(), QStringLiteral("Realmente quieres registrar tu Salida"));
    QCOMPARE(screen->state().position->latitude, 5.5);
    QTRY_COMPARE(harness->geolocation.pendingPositions(), 1);
    harness->geolocation.answerPosition({7.5, 8.5});
    QTRY_COMPARE(screen->state().position->latitude, 7.5);
}

void TestLocation::noPositionShowsAMessageAndRecovers_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("source"); // how the computer's position source fails
    for (const char* route : {"/completo", "/sinfoto"})
        for (const char* source : {"never answers", "fails", "service off"})
            QTest::addRow("%s %s", route, source)
                << QString::fromLatin1(route) << QString::fromLatin1(source);
}

void TestLocation::noPositionShowsAMessageAndRecovers() {
    QFETCH(QString, route);
    QFETCH(QString, source);
    auto harness = harnessFor(route);
    FakeGeolocation& geo = harness->geolocation;
    geo.autoPosition.reset();
    geo.serviceEnabled = source != QLatin1String("service off");
    RegistrationScreen* screen = openRoute(*harness, route);
    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView"));
    QCOMPARE(noticeText(screen), kTaking);
    QVERIFY(progressShown(screen));
    QVERIFY(!hintShown(screen));
    screen->location().setPositionBound(std::chrono::milliseconds(200));
    if (source == QLatin1String("fails")) {
        QTRY_COMPARE(geo.pendingPositions(), 1);
        geo.failPosition(QStringLiteral("sin fuente"));
    }

    // Within the bound (at once for a failure): the message and its hint, no bar, no buttons.
    QTRY_COMPARE(noticeText(screen), kNoLocation);
    QVERIFY(hintShown(screen));
    QVERIFY(!progressShown(screen));
    QVERIFY(!buttonsShown(screen));
    QVERIFY(!screen->state().position);
    QVERIFY(dialogsTitled(harness->navigator(), kTitle).isEmpty());

    if (source == QLatin1String("never answers")) {
        // The request still under way may answer late: the buttons then appear.
        geo.answerPosition({19.5, -99.25});
        QTRY_VERIFY(buttonsShown(screen));
        QCOMPARE(screen->state().position->latitude, 19.5);
        return;
    }
    // The next return to the app tries again: the notice waits again, and a position brings
    // the buttons.
    geo.serviceEnabled = true;
    emit harness->context().lifecycle.resumed();
    QCOMPARE(noticeText(screen), kTaking);
    QVERIFY(progressShown(screen));
    QVERIFY(!hintShown(screen));
    QTRY_COMPARE(geo.pendingPositions(), 1);
    geo.answerPosition({19.5, -99.25});
    QTRY_VERIFY(buttonsShown(screen));
    QVERIFY(!childNamed<QWidget>(screen, "locationNotice")->isVisible());
}

void TestLocation::thePositionBoundIsThirtySeconds() {
    auto harness = harnessFor(QStringLiteral("/sinfoto"));
    RegistrationScreen* screen = openRoute(*harness, QStringLiteral("/sinfoto"));
    QCOMPARE(screen->location().positionBound(), std::chrono::milliseconds(30'000));
}

QTEST_MAIN(TestLocation)
#include "tst_location.moc"
