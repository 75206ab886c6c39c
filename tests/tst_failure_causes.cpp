// A failed request says why on the console: after "Http Connection Error" (or "Connection
// Timeout") a second line names the cause in plain words, against real loopback servers: a name
// that does not resolve, a port where nothing listens, certificates that are untrusted,
// expired, not yet valid or for another name, a proxy that asks for credentials, a time-out,
// an answer cut off or too large. What a message shows of a failure says the same, and a
// certificate whose dates do not hold asks to check the computer's clock.
#include "client_fixture.h"
#include "core/service_answer.h"
#include "test_proxy.h"

#include <memory>
#include <QTest>

using namespace std::chrono_literals;

namespace {
const QString kPath = QStringLiteral("/trabenu/php/ingresar.php");
using Validity = TestHttpServer::Validity;

enum class Fault {
    UnknownName,
    NothingListens,
    Untrusted,
    Expired,
    NotYetValid,
    OtherName,
    ProxyWantsCredentials,
    TimeOut,
    CutOff,
    TooLarge,
};
} // namespace
Q_DECLARE_METATYPE(Fault)

class TestFailureCauses : public QObject, private ClientFixture {
    Q_OBJECT

private slots:
    void init() { startClient(); }
    void cleanup() {
        stopClient();
        other.reset();
        proxy.reset();
    }

    // {port}: the port of the server or the proxy that the row sets up.
    void everyFailureNamesItsCause_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("sentinel");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("exact"); // or the line starts with it, a detail following
        const QString error = kHttpConnectionError;
        QTest::newRow("a name that does not resolve")
            << Fault::UnknownName << error
            << "No se pudo resolver el nombre del servidor reloj.invalid." << true;
        QTest::newRow("nothing listens on the port")
            << Fault::NothingListens << error
            << "No se pudo conectar con el servidor 127.0.0.1: Connection refused." << true;
        QTest::newRow("an authority nobody trusts")
            << Fault::Untrusted << error
            << "El certificado de 127.0.0.1 no está firmado por una autoridad de confianza."
            << true;
        QTest::newRow("an expired certificate")
            << Fault::Expired << error
            << "El certificado de 127.0.0.1 está vencido. Revise la fecha y la hora del equipo."
            << true;
        QTest::newRow("a certificate not yet valid")
            << Fault::NotYetValid << error
            << "El certificado de 127.0.0.1 todavía no es válido. Revise la fecha y la hora del "
               "equipo."
            << true;
        QTest::newRow("a certificate for another name")
            << Fault::OtherName << error << "El certificado de 127.0.0.1 es para otro nombre."
            << true;
        QTest::newRow("a proxy that wants credentials")
            << Fault::ProxyWantsCredentials << error
            << "El proxy http://127.0.0.1:{port} pide credenciales (estado 407) y no aceptó las "
               "de su dirección ni las de la sesión."
            << true;
        QTest::newRow("no answer in time")
            << Fault::TimeOut << QString(kConnectionTimeout)
            << "El servidor 127.0.0.1 no respondió a tiempo." << true;
        QTest::newRow("an answer cut off")
            << Fault::CutOff << error
            << "La conexión con 127.0.0.1 se cortó antes de terminar la respuesta: " << false;
        QTest::newRow("an answer too large")
            << Fault::TooLarge << error
            << "La respuesta de 127.0.0.1 es demasiado grande: La respuesta del servicio" << false;
    }

    void everyFailureNamesItsCause() {
        QFETCH(Fault, fault);
        QFETCH(QString, sentinel);
        QFETCH(QString, cause);
        QFETCH(bool, exact);
        const std::optional<quint16> port = setUp(fault);
        QVERIFY(port);
        cause.replace(QLatin1String("{port}"), QString::number(*port));

        QString answer;
        client->postFormForText(kPath, {{QStringLiteral("correo"), QStringLiteral("ana")}},
                                *console, client.get(),
                                [&answer](const QString& text) { answer = text; });
        QTRY_VERIFY_WITH_TIMEOUT(!answer.isNull(), 20000);
        QCOMPARE(answer, sentinel);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), sentinel);
        if (exact)
            QCOMPARE(lines.last(), cause);
        else
            QVERIFY2(lines.last().startsWith(cause), qPrintable(lines.last()));
    }

    // What a message shows of a failure on the wire is its cause, and the hint to check the
    // clock comes with the certificates' dates alone.
    void aMessageNamesTheCause_data() {
        using C = HttpResult::Cause;
        QTest::addColumn<C>("wireCause");
        QTest::addColumn<QString>("text");
        QTest::newRow("expired") << C::CertificateExpired
                                 << "El certificado de reloj.mx está vencido. Revise la fecha y "
                                    "la hora del equipo.";
        QTest::newRow("not yet valid") << C::CertificateNotYetValid
                                       << "El certificado de reloj.mx todavía no es válido. "
                                          "Revise la fecha y la hora del equipo.";
        QTest::newRow("untrusted")
            << C::CertificateUntrusted
            << "El certificado de reloj.mx no está firmado por una autoridad de confianza.";
        QTest::newRow("the proxy refused")
            << C::ProxyRefused
            << "El proxy http://proxy.oficina:3128 no dejó pasar la petición a reloj.mx (estado "
               "403).";
        QTest::newRow("none: the description") << C::None << "algo falló";
    }

    void aMessageNamesTheCause() {
        QFETCH(HttpResult::Cause, wireCause);
        QFETCH(QString, text);
        HttpResult result;
        result.cause = wireCause;
        result.error = QStringLiteral("algo falló");
        result.host = QStringLiteral("reloj.mx");
        result.proxy = QStringLiteral("http://proxy.oficina:3128");
        result.status = 403;
        const ServiceAnswer<QByteArray> body = readBody(result);
        QVERIFY(!body.ok());
        QCOMPARE(body.failure().text(), text);
    }

private:
    // Points the client at a server, a port or a proxy that fails as `fault` says; the port it
    // set up, or nothing when it could not.
    std::optional<quint16> setUp(Fault fault) {
        ServiceConfig config = server->serviceConfig();
        switch (fault) {
        case Fault::UnknownName:
            config.host = QStringLiteral("reloj.invalid");
            break;
        case Fault::NothingListens:
            config.httpsPort = TestHttpServer::refusedPort();
            break;
        case Fault::Untrusted:
            return serveWith(config, TestHttpServer::makeTlsMaterial(), false);
        case Fault::Expired:
            return serveWith(config, material("IP:127.0.0.1", Validity::Expired), true);
        case Fault::NotYetValid:
            return serveWith(config, material("IP:127.0.0.1", Validity::NotYetValid), true);
        case Fault::OtherName:
            return serveWith(config, material("DNS:otro.example", Validity::Current), true);
        case Fault::ProxyWantsCredentials:
            proxy = std::make_unique<TestProxy>();
            proxy->requireCredentials("ana", "secreta");
            config.proxies.proxy = QString::fromLatin1(proxy->address());
            use(config);
            return proxy->port();
        case Fault::TimeOut:
            server->on(kPath).mode = TestHttpServer::Response::NeverAnswer;
            client->setTimeout(300ms);
            return server->port();
        case Fault::CutOff:
            server->on(kPath).body = QByteArray(4000, 'x');
            server->on(kPath).mode = TestHttpServer::Response::CloseMidway;
            return server->port();
        case Fault::TooLarge:
            server->on(kPath).body = QByteArray(4000, 'x');
            client->setMaxAnswerBytes(AnswerKind::Text, 1000);
            return server->port();
        }
        use(config);
        return config.httpsPort;
    }

    static TestTlsMaterial material(const QByteArray& names, Validity validity) {
        return TestHttpServer::makeTlsMaterial(names, QStringLiteral("Authority"), validity);
    }

    // Another server with `tls`, whose authority the client trusts or not.
    std::optional<quint16> serveWith(ServiceConfig config, const TestTlsMaterial& tls,
                                     bool trusted) {
        if (!tls.isValid())
            return std::nullopt;
        other = std::make_unique<TestHttpServer>();
        if (!other->listenTls(tls.certificate, tls.key))
            return std::nullopt;
        other->on(kPath).body = "1";
        config.httpsPort = other->port();
        if (trusted)
            config.extraCertificates = tls.caCertificate.toPem();
        use(config);
        return other->port();
    }

    void use(const ServiceConfig& config) {
        client = std::make_unique<ServiceClient>(
            config, std::make_unique<CurlHttpTransport>(
                        CurlHttpTransport::Options{.proxies = config.proxies}));
    }

    std::unique_ptr<TestHttpServer> other;
    std::unique_ptr<TestProxy> proxy;
};

QTEST_MAIN(TestFailureCauses)
#include "tst_failure_causes.moc"
