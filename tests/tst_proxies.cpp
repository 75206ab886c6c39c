// Proxies for an office: the site file's `proxy` and `no_proxy`, the environment's variables as
// curl reads them, which wins (the environment, unless the file locks its key), the hosts that
// go around a proxy, and a proxy that asks for credentials: the user and password of its
// address pass, none gives a console line that names the proxy without them. Each row sends
// the sign-in through real loopback proxies and checks which way it went.
#include "client_fixture.h"
#include "core/service_answer.h"
#include "test_proxy.h"

#include <memory>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kPath = QStringLiteral("/trabenu/php/ingresar.php");
// The names that are cleared around the tests. HTTP_PROXY in capitals is not among them: curl
// reads that variable in lower case alone.
const char* const kVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy",
                                  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};
} // namespace

// `server`, `client`, `console` and `lines` come from ClientFixture. QObject has to stay the first
// base, as moc requires with multiple inheritance.
class TestProxies : public QObject, private ClientFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The variables of the machine that runs the tests would otherwise decide the way of the
        // rows that set none, such as "none", which expects a direct request.
        for (const char* name : kVariables)
            qunsetenv(name);
    }

    // New servers and proxies for every row, so their request lists start empty and show this
    // row's traffic alone.
    void init() {
        startClient();
        plain = std::make_unique<TestHttpServer>();
        office = std::make_unique<TestProxy>();
        other = std::make_unique<TestProxy>();
        QVERIFY(folder.isValid());
    }

    void cleanup() {
        // qputenv() changes the whole process, so a variable left behind would steer the next row.
        for (const char* name : kVariables)
            qunsetenv(name);
        stopClient();
        plain.reset();
        office.reset();
        other.reset();
    }

    // %office and %other: the two proxies' addresses; %credentials: "ana:secreta@" before the
    // office proxy's host. `way`: the proxy that carried the request, or "direct".
    void theRequestTakesTheWayTheSettingsSay_data() {
        // QTest calls this before init(), when the row's proxies and their ports do not exist yet.
        // The rows therefore carry marks such as %office, which the test replaces with the real
        // addresses.
        QTest::addColumn<QByteArray>("site");         // the [service] group's proxy lines
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<bool>("plainHttp");
        QTest::addColumn<bool>("wantsCredentials"); // the office proxy asks for them
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("failure"); // the console's lines; none when answered

        const QStringList none;
        const QString refusal =
            QStringLiteral("El proxy %office pide credenciales (estado 407) y no aceptó las de "
                           "su dirección ni las de la sesión.");
        QTest::newRow("none") << QByteArray() << none << false << false << "direct" << none;
        QTest::newRow("the environment's") << QByteArray() << QStringList{"https_proxy=%office"}
                                           << false << false << "office" << none;
        QTest::newRow("the environment's, in capitals")
            << QByteArray() << QStringList{"HTTPS_PROXY=%office"} << false << false << "office"
            << none;
        QTest::newRow("ALL_PROXY") << QByteArray() << QStringList{"ALL_PROXY=%office"} << false
                                   << false << "office" << none;
        QTest::newRow("the site file's")
            << QByteArray("proxy = %office\n") << none << false << false << "office" << none;
        // The two sources name different proxies, so the one that carries the request shows which
        // source won.
        QTest::newRow("the environment's before the site file's")
            << QByteArray("proxy = %other\n") << QStringList{"https_proxy=%office"} << false
            << false << "office" << none;
        QTest::newRow("a locked site file's before the environment's")
            << QByteArray("proxy = %other\nlock = proxy\n") << QStringList{"https_proxy=%office"}
            << false << false << "other" << none;
        // A locked key without a value still shuts out the environment: https_proxy names the
        // office proxy, yet the request goes direct.
        QTest::newRow("locked empty: none at all")
            << QByteArray("lock = proxy\n") << QStringList{"https_proxy=%office"} << false << false
            << "direct" << none;
        QTest::newRow("the environment's no_proxy")
            << QByteArray() << QStringList{"https_proxy=%office", "no_proxy=127.0.0.1"} << false
            << false << "direct" << none;
        QTest::newRow("the site file's no_proxy")
            << QByteArray("proxy = %office\nno_proxy = \"localhost, 127.0.0.1\"\n") << none << false
            << false << "direct" << none;
        QTest::newRow("the site file's no_proxy, a network")
            << QByteArray("proxy = %office\nno_proxy = \"10.0.0.0/8, 127.0.0.0/8\"\n") << none
            << false << false << "direct" << none;
        QTest::newRow("a network that holds another address")
            << QByteArray("proxy = %office\nno_proxy = 127.0.1.0/24\n") << none << false << false
            << "office" << none;
        // The caller gets the general connection error. The console has that text first and then
        // the line that names the proxy and its 407.
        QTest::newRow("407 without credentials")
            << QByteArray("proxy = %office\n") << none << false << true << "office"
            << QStringList{kHttpConnectionError, refusal};
        QTest::newRow("407, with credentials in the address")
            << QByteArray("proxy = %credentials\n") << none << false << true << "office" << none;
        QTest::newRow("plain HTTP, forwarded") << QByteArray() << QStringList{"http_proxy=%office"}
                                               << true << false << "office" << none;
        QTest::newRow("plain HTTP, 407 without credentials")
            << QByteArray("proxy = %office\n") << none << true << true << "office"
            << QStringList{kHttpConnectionError, refusal};
        QTest::newRow("plain HTTP, with credentials in the address")
            << QByteArray("proxy = %credentials\n") << none << true << true << "office" << none;
    }

    void theRequestTakesTheWayTheSettingsSay() {
        QFETCH(QByteArray, site);
        QFETCH(QStringList, environment);
        QFETCH(bool, plainHttp);
        QFETCH(bool, wantsCredentials);
        QFETCH(QString, way);
        QFETCH(QStringList, failure);
        if (wantsCredentials)
            office->requireCredentials("ana", "secreta");
        // section(0, 0) is the name before the first "=", and section(1) is everything after it,
        // so a value may hold further "=" signs. The variables must be set before loaded(), which
        // reads the process's environment.
        for (const QString& each : environment)
            qputenv(qPrintable(each.section(QLatin1Char('='), 0, 0)),
                    resolve(each.section(QLatin1Char('='), 1)).toUtf8());
        // Both servers give the same answer, so the text cannot tell which one was reached; the
        // request count of `target` does.
        server->on(kPath).body = "hola";
        plain->on(kPath).body = "hola";

        ServiceConfig config = loaded(site);
        config.plainHttp = plainHttp;
        config.httpPort = plain->port();
        // Replaces the fixture's client with one built from this row's settings. The transport
        // gets the proxies through its own options, besides the configuration given to the client.
        client = std::make_unique<ServiceClient>(
            config, std::make_unique<CurlHttpTransport>(
                        CurlHttpTransport::Options{.proxies = config.proxies}));
        // Starts null, which the wait below reads as "not called yet". Success and failure both
        // hand the callback a text.
        QString answer;
        client->postFormForText(kPath, {{QStringLiteral("correo"), QStringLiteral("ana")}},
                                *console, client.get(),
                                [&answer](const QString& text) { answer = text; });
        QTRY_VERIFY_WITH_TIMEOUT(!answer.isNull(), 20000);

        const bool answered = failure.isEmpty();
        QCOMPARE(answer, answered ? QStringLiteral("hola") : kHttpConnectionError);
        const QStringList expected =
            answered ? QStringList{"Response status: 200", "Response body: hola"} : failure;
        // replaceInStrings() changes the list it is called on, hence the copy of the const
        // `expected`.
        QCOMPARE(lines, QStringList(expected).replaceInStrings(
                            QStringLiteral("%office"), QString::fromLatin1(office->address())));
        TestHttpServer& target = plainHttp ? *plain : *server;
        // A request refused with 407 ends at the proxy, so the service itself must have seen
        // nothing.
        QCOMPARE(target.requestsTo(kPath).size(), answered ? 1 : 0);
        const QList<ProxiedRequest> carried = way == QLatin1String("office") ? office->requests()
                                              : way == QLatin1String("other")
                                                  ? other->requests()
                                                  : QList<ProxiedRequest>();
        // Checked both ways: the proxy named by `way` must have requests and the other none. For
        // "direct" both must be empty.
        QCOMPARE(office->requests().isEmpty(), way != QLatin1String("office"));
        QCOMPARE(other->requests().isEmpty(), way != QLatin1String("other"));
        if (carried.isEmpty())
            return;
        const QByteArray authority = "127.0.0.1:" + QByteArray::number(target.port());
        QCOMPARE(carried.last().method, plainHttp ? QByteArray("POST") : QByteArray("CONNECT"));
        QCOMPARE(carried.last().target,
                 plainHttp ? "http://" + authority + kPath.toLatin1() : authority);
        // The last request is the one that counts, as a proxy that asks for credentials may see
        // more than one.
        QCOMPARE(carried.last().passed, answered);
    }

private:
    // A site file of `site`'s lines, read as the app reads it, with this process's environment.
    ServiceConfig loaded(const QByteArray& site) {
        // A row without lines is read with an empty path, so its settings come from the
        // environment and the defaults.
        if (site.isEmpty())
            return configFrom(QString());
        // The folder is shared by the rows, and the growing number gives each file a name of its
        // own.
        const QString path = folder.filePath(QStringLiteral("service-%1.conf").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("[service]\n" + resolve(QString::fromLatin1(site)).toUtf8()) < 0)
            return {};
        // Closing writes out the buffered lines before configFrom() opens the same path.
        file.close();
        // Fixes the permissions whatever the umask was: the owner may write, the group and others
        // may just read.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
        return configFrom(path);
    }

    // Loads the settings under test, then overwrites the host, port and certificates with those of
    // the local server. The proxy settings stay as loaded, while the request can reach nothing but
    // this machine.
    ServiceConfig configFrom(const QString& site) {
        // A console of its own keeps what loading may print out of `lines`, which the test
        // compares exactly.
        Console quiet(nullptr, nullptr);
        ServiceConfig config =
            ServiceConfig::load(site, QProcessEnvironment::systemEnvironment(), quiet);
        const ServiceConfig own = server->serviceConfig();
        config.host = own.host;
        config.httpsPort = own.httpsPort;
        config.extraCertificates = own.extraCertificates;
        return config;
    }

    // Takes the text by value because replace() works in place.
    QString resolve(QString text) const {
        QByteArray withCredentials = office->address();
        withCredentials.insert(int(qstrlen("http://")), "ana:secreta@");
        return text.replace(QLatin1String("%office"), QString::fromLatin1(office->address()))
            .replace(QLatin1String("%other"), QString::fromLatin1(other->address()))
            .replace(QLatin1String("%credentials"), QString::fromLatin1(withCredentials));
    }

    std::unique_ptr<TestHttpServer> plain;
    std::unique_ptr<TestProxy> office;
    std::unique_ptr<TestProxy> other;
    QTemporaryDir folder;
    int files = 0;
};

QTEST_MAIN(TestProxies)
#include "tst_proxies.moc"
