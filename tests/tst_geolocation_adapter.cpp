// The Qt geolocation adapter on a position source of the test's own, whose access the test
// refuses and grants as the system settings would: a refusal is asked again at every permission
// check, so that access granted later brings the position, and the buttons, back.

#include "host/qt_geolocation_service.h"
#include "registration/image_button.h"
#include "registration/registration_view.h"
#include "registration_fixture.h"
#include "ui/app_lifecycle.h"
#include "widget_lookup.h"

#include <memory>
#include <QGeoPositionInfoSource>
#include <QPushButton>
#include <QtTest>

using namespace registration_test;

namespace {
const QString kPermissionRequired = QStringLiteral("Permiso requerido");
const QString kDenied = QStringLiteral("Permiso de ubicación denegado. Abriendo configuración...");

// What the system settings say about the app's access to the location, shared by every source.
struct Access {
    bool granted = false;
    // When set, a source the app may use fails with this error instead of giving a position.
    QGeoPositionInfoSource::Error failure = QGeoPositionInfoSource::NoError;
    int starts = 0; // sources started so far
};

// Reports AccessError on the event loop after it starts while access is refused, otherwise
// its failure or one position.
class ScriptedSource : public QGeoPositionInfoSource {
public:
    ScriptedSource(std::shared_ptr<Access> access, QObject* parent)
        : QGeoPositionInfoSource(parent), m_access(std::move(access)) {}

    QGeoPositionInfo lastKnownPosition(bool = false) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    void startUpdates() override {
        ++m_access->starts;
        QTimer::singleShot(0, this, [this] {
            if (!m_access->granted)
                fail(AccessError);
            else if (m_access->failure != NoError)
                fail(m_access->failure);
            else
                emit positionUpdated(QGeoPositionInfo(QGeoCoordinate(19.4326, -99.1332),
                                                      QDateTime::currentDateTimeUtc()));
        });
    }
    void stopUpdates() override {}
    void requestUpdate(int) override { startUpdates(); }

private:
    void fail(Error error) {
        m_error = error;
        emit errorOccurred(error);
    }
    std::shared_ptr<Access> m_access;
    Error m_error = NoError;
};

QtGeolocationService::SourceFactory sourcesOf(std::shared_ptr<Access> access) {
    return [access](QObject* parent) { return new ScriptedSource(access, parent); };
}

struct Position {
    bool answered = false;
    std::optional<GeoPosition> position;
    QString error;
};

std::optional<LocationPermission> permissionOf(QtGeolocationService& service, QObject* context) {
    std::optional<LocationPermission> answer;
    service.checkPermission(context, [&answer](LocationPermission p) { answer = p; });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000))
        return std::nullopt;
    return answer;
}

std::shared_ptr<Position> positionOf(QtGeolocationService& service, QObject* context) {
    auto result = std::make_shared<Position>();
    service.getCurrentPosition(LocationAccuracy::High, 0, context,
                               [result](std::optional<GeoPosition> position, QString error) {
                                   result->answered = true;
                                   result->position = position;
                                   result->error = error;
                               });
    return result;
}
} // namespace

Q_DECLARE_METATYPE(LocationPermission)

class TestGeolocationAdapter : public QObject {
    Q_OBJECT

private slots:
    void aRefusalIsAskedAgainAtEveryCheck();
    void whatTheCheckAfterARefusalFinds_data();
    void whatTheCheckAfterARefusalFinds();
    void theButtonsComeBackOnceAccessIsGranted_data();
    void theButtonsComeBackOnceAccessIsGranted();
};

void TestGeolocationAdapter::aRefusalIsAskedAgainAtEveryCheck() {
    auto access = std::make_shared<Access>();
    QtGeolocationService service(sourcesOf(access));

    // Nothing refused yet: the check answers at once, and the refusal shows in the request.
    QCOMPARE(permissionOf(service, this), LocationPermission::WhileInUse);
    QCOMPARE(access->starts, 0);
    auto refused = positionOf(service, this);
    QTRY_VERIFY(refused->answered);
    QVERIFY(!refused->position);
    QCOMPARE(refused->error, QStringLiteral("permiso de ubicación denegado"));

    // Every check asks a source again while the access is refused.
    QCOMPARE(permissionOf(service, this), LocationPermission::Denied);
    QCOMPARE(access->starts, 2);
    QCOMPARE(permissionOf(service, this), LocationPermission::Denied);
    QCOMPARE(access->starts, 3);

    access->granted = true;
    QCOMPARE(permissionOf(service, this), LocationPermission::WhileInUse);
    QCOMPARE(access->starts, 4);
    auto granted = positionOf(service, this);
    QTRY_VERIFY(granted->answered);
    QCOMPARE(granted->error, QString());
    QVERIFY(granted->position);
    QCOMPARE(granted->position->latitude, 19.4326);

    // The refusal is behind: checks answer at once again.
    QCOMPARE(permissionOf(service, this), LocationPermission::WhileInUse);
    QCOMPARE(access->starts, 5);
}

void TestGeolocationAdapter::whatTheCheckAfterARefusalFinds_data() {
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QGeoPositionInfoSource::Error>("failure");
    QTest::addColumn<LocationPermission>("permission");
    QTest::addColumn<bool>("refusalBehind");
    QTest::newRow("still refused")
        << false << QGeoPositionInfoSource::NoError << LocationPermission::Denied << false;
    QTest::newRow("a position") << true << QGeoPositionInfoSource::NoError
                                << LocationPermission::WhileInUse << true;
    // The source was let start: the permission is not what fails, the request says what does.
    QTest::newRow("a source that closes")
        << true << QGeoPositionInfoSource::ClosedError << LocationPermission::WhileInUse << false;
    QTest::newRow("an unknown failure") << true << QGeoPositionInfoSource::UnknownSourceError
                                        << LocationPermission::WhileInUse << false;
}

void TestGeolocationAdapter::whatTheCheckAfterARefusalFinds() {
    QFETCH(bool, granted);
    QFETCH(QGeoPositionInfoSource::Error, failure);
    QFETCH(LocationPermission, permission);
    QFETCH(bool, refusalBehind);
    auto access = std::make_shared<Access>();
    QtGeolocationService service(sourcesOf(access));
    auto refused = positionOf(service, this);
    QTRY_VERIFY(refused->answered);

    access->granted = granted;
    access->failure = failure;
    QCOMPARE(permissionOf(service, this), permission);
    const int starts = access->starts;
    // Only a position leaves the refusal behind; otherwise the next check asks again.
    permissionOf(service, this);
    QCOMPARE(access->starts, refusalBehind ? starts : starts + 1);
}

void TestGeolocationAdapter::theButtonsComeBackOnceAccessIsGranted_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("Completo") << "/completo";
    QTest::newRow("SinFoto") << "/sinfoto";
}

// Refused at the start, refused again on the way back to the app (the silent repeat, then the
// permission dialog), granted in the system settings, and back to the app: the position arrives
// and the buttons take the place of the location notice.
void TestGeolocationAdapter::theButtonsComeBackOnceAccessIsGranted() {
    QFETCH(QString, route);
    auto access = std::make_shared<Access>();
    QtGeolocationService service(sourcesOf(access));
    AppHarness harness({.start = false,
                        .storedKeys = {{keys::usuario, QStringLiteral("42")},
                                       {keys::tipo_checador, mode_routes::codeOf(route)}},
                        .geolocation = &service});
    harness.config.httpPort = harness.config.httpsPort = TestHttpServer::refusedPort();
    RegistrationScreen* screen = openRoute(harness, route);
    QVERIFY(screen);

    QTRY_VERIFY(screen->findChild<RegistrationView*>("readyView") && access->starts == 1);
    QVERIFY(!screen->state().hasPosition);
    QVERIFY(childNamed<QWidget>(screen, "locationNotice")->isVisible());
    QVERIFY(!childNamed<ImageButton>(screen, "entryButton")->isVisible());

    emit harness.context().lifecycle.resumed();
    QTRY_COMPARE(dialogsTitled(harness.navigator(), kPermissionRequired).size(), 1);
    QCOMPARE(harness.consoleLines.count(kDenied), 2);
    QVERIFY(!screen->state().hasPosition); // the start's refusal gave no position either
    dialogsTitled(harness.navigator(), kPermissionRequired).first()->button(0)->click();
    QTRY_COMPARE(harness.navigator().top(), screen);

    access->granted = true;
    emit harness.context().lifecycle.resumed();
    QTRY_VERIFY(screen->state().hasPosition);
    QVERIFY(childNamed<ImageButton>(screen, "entryButton")->isVisible());
    QVERIFY(childNamed<ImageButton>(screen, "exitButton")->isVisible());
    QVERIFY(!childNamed<QWidget>(screen, "locationNotice")->isVisible());
    QCOMPARE(screen->state().position->latitude, 19.4326);
    // One more return: its source starts after anything the last one could have left running.
    const int starts = access->starts;
    emit harness.context().lifecycle.resumed();
    QTRY_COMPARE(access->starts, starts + 1);
    QVERIFY(dialogsTitled(harness.navigator(), kPermissionRequired).isEmpty());
    QCOMPARE(harness.consoleLines.count(kDenied), 2);
}

QTEST_MAIN(TestGeolocationAdapter)
#include "tst_geolocation_adapter.moc"
