// Every request reaches the service over TLS: after a sign-in, a record (form and multipart),
// a notice, a history and a profile, nothing has reached the service's plain HTTP port and no
// byte of the password has crossed the wire in clear. Only the plain-HTTP setting sends those
// requests to the plain port, and the app then says so at start.

#include "app_harness.h"
#include "core/console.h"
#include "core/service_client.h"
#include "core/upload.h"
#include "core/wire_format.h"
#include "login/home.h"
#include "ui/navigator.h"
#include "widget_lookup.h"

#include <optional>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kPassword = QStringLiteral("Señal 2024&=ok");
const QString kWarning = QStringLiteral(
    "Servicio: HTTP sin cifrar activado: la contraseña y los registros viajan en claro");

// A relay on loopback to a port, which keeps every byte that crosses it either way: what an
// onlooker on the path would see.
class WireTap : public QObject {
public:
    explicit WireTap(quint16 target) : m_target(target) {
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &WireTap::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    void accept() {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            auto pump = [this](QTcpSocket* from, QTcpSocket* to) {
                if (to->state() != QAbstractSocket::ConnectedState)
                    return;
                const QByteArray data = from->readAll();
                m_bytes += data;
                to->write(data);
            };
            connect(client, &QTcpSocket::readyRead, this, [=] { pump(client, upstream); });
            connect(upstream, &QTcpSocket::connected, this, [=] { pump(client, upstream); });
            connect(upstream, &QTcpSocket::readyRead, this, [=] { pump(upstream, client); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            upstream->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_bytes;
};
} // namespace

class TestHttpsOnly : public QObject {
    Q_OBJECT

private slots:
    void nothingTravelsInClear_data();
    void nothingTravelsInClear();

private:
    // Starts one of the service's requests as its screen does and waits for its answer.
    static bool answered(const std::function<void(ServiceClient::Callback)>& start);
};

bool TestHttpsOnly::answered(const std::function<void(ServiceClient::Callback)>& start) {
    std::optional<HttpResult> result;
    start([&result](HttpResult answer) { result = std::move(answer); });
    return QTest::qWaitFor([&] { return result.has_value(); }, 20000) && result->answered();
}

void TestHttpsOnly::nothingTravelsInClear_data() {
    QTest::addColumn<bool>("plainHttp");
    QTest::newRow("HTTPS, the default") << false;
    QTest::newRow("plain HTTP, set on purpose") << true;
}

void TestHttpsOnly::nothingTravelsInClear() {
    QFETCH(bool, plainHttp);
    ServiceServer tls;
    TestHttpServer plain;
    WireTap tap(tls.port());
    AppHarness harness;
    harness.useServers(plain, tls);
    harness.config.httpsPort = tap.port();
    harness.config.plainHttp = plainHttp;

    // The sign-in, through the login form.
    auto* home = qobject_cast<Home*>(harness.navigator().top());
    QVERIFY(home);
    QTRY_VERIFY(!home->loading());
    childNamed<QLineEdit>(home, "userField")->setText(QStringLiteral("ana@empresa.mx"));
    childNamed<QLineEdit>(home, "passwordField")->setText(kPassword);
    childNamed<QLineEdit>(home, "companyField")->setText(QStringLiteral("100"));
    childNamed<QPushButton>(home, "signInButton")->click();
    TestHttpServer& reached = plainHttp ? static_cast<TestHttpServer&>(plain) : tls;
    QTRY_COMPARE(reached.requestsTo(paths::signIn).size(), 1);

    // The rest through the app's client, as their screens send them.
    ServiceClient& client = harness.context().client;
    const FormFields employee{{QStringLiteral("usuario"), QStringLiteral("42")}};
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("captura.png"));
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("PNG") == 3);
    file.close();
    const QList<FormPart> parts = multipartBody(RegistrationMode::completo(), {}, photo).parts;
    QObject context;
    QVERIFY(answered([&](auto done) {
        client.postForm(paths::uploadMedia, employee, Timing::Timed, &context, done);
    }));
    QVERIFY(answered([&](auto done) {
        client.postMultipart(paths::uploadMedia, parts, Timing::Untimed, &context, done);
    }));
    for (const QString& path : {paths::notice, paths::history, paths::profileData})
        QVERIFY(answered([&](auto done) {
            client.postForm(path, employee, path == paths::notice ? Timing::Timed : Timing::Untimed,
                            &context, done);
        }));
    QVERIFY(answered([&](auto done) {
        client.get(client.config().httpsUrl(paths::promotions), Timing::Timed, AnswerKind::Text,
                   &context, done);
    }));

    const QByteArray typed = kPassword.toUtf8();
    const QByteArray encoded = encodeForm({{QStringLiteral("pass"), kPassword}}).mid(5);
    QCOMPARE(reached.requestsTo(paths::signIn).value(0).body.count(encoded), 1);
    QCOMPARE(reached.requestsTo(paths::uploadMedia).size(), 2);
    for (const QString& path : {paths::notice, paths::history, paths::profileData})
        QCOMPARE(reached.requestsTo(path).size(), 1);
    // The promotions query is HTTPS in both.
    QCOMPARE(tls.requestsTo(paths::promotions).size(), 1);
    QVERIFY(plain.requestsTo(paths::promotions).isEmpty());
    // Everything that went to the TLS server crossed the tap, and none of it in clear.
    QVERIFY(!tap.bytes().isEmpty());
    QVERIFY(!tap.bytes().contains(typed));
    QVERIFY(!tap.bytes().contains(encoded));
    QVERIFY(!tap.bytes().contains("POST "));
    if (plainHttp) {
        QCOMPARE(tls.requests().size(), 1);
        QCOMPARE(harness.consoleLines.count(kWarning), 1);
    } else {
        // Not a connection, so not a byte, reached the plain port.
        QCOMPARE(plain.connectionCount(), 0);
        QVERIFY(plain.requests().isEmpty());
        QCOMPARE(tls.requests().size(), 7);
        QVERIFY(!harness.consoleLines.contains(kWarning));
    }
}

QTEST_MAIN(TestHttpsOnly)
#include "tst_https_only.moc"
