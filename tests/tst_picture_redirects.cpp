// Pictures behind a redirect, through the service client and the loopback servers: a picture's
// address is followed through at most five redirects, each to http or https only, relative
// addresses resolved against the hop's own; the size limit and the deadline hold for the whole
// chain; a loop ends; the extra authority goes to the service host only; and a picture moved to
// HTTPS shows. The service's own requests take a 3xx as their answer (tst_hostile_service).

#include "core/image_loader.h"
#include "core/service_client.h"
#include "network/curl_http_transport.h"
#include "service_server.h"
#include "test_pictures.h"

#include <optional>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QSysInfo>
#include <QTest>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(HttpResult::Cause)

namespace {
const QByteArray kPicture = "GIF89a picture bytes";
const int kStatuses[] = {301, 302, 303, 307, 308};
} // namespace

class TestPictureRedirects : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void byHopCount_data();
    void byHopCount();
    void byLocation_data();
    void byLocation();
    void theLimitsHoldForTheWholeChain_data();
    void theLimitsHoldForTheWholeChain();
    void aLoopEnds_data();
    void aLoopEnds();
    void aPictureMovedToHttpsShows();
    void aPictureOverHttpNeedsPlainHttp_data();
    void aPictureOverHttpNeedsPlainHttp();
    void aPictureReachesOnlyItsAddresses_data();
    void aPictureReachesOnlyItsAddresses();

private:
    // A redirect answer to `location`, with a body as web servers write one.
    static TestHttpServer::Response redirectTo(const QByteArray& location, int status = 301);
    HttpResult getPicture(const QUrl& url);

    std::unique_ptr<TestHttpServer> web;   // plain HTTP
    std::unique_ptr<ServiceServer> secure; // HTTPS, the service host's authority
    std::unique_ptr<ServiceClient> client;
};

void TestPictureRedirects::init() {
    web = std::make_unique<TestHttpServer>();
    secure = std::make_unique<ServiceServer>();
    // The chains start on the plain server: plain HTTP is on.
    ServiceConfig config = secure->serviceConfig();
    config.plainHttp = true;
    client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
    for (TestHttpServer* server : {web.get(), static_cast<TestHttpServer*>(secure.get())}) {
        server->on(QStringLiteral("/logo.gif")).body = kPicture;
        server->on(QStringLiteral("/logo.gif")).headers = {{"Content-Type", "image/gif"}};
    }
}

void TestPictureRedirects::cleanup() {
    client.reset();
    secure.reset();
    web.reset();
}

TestHttpServer::Response TestPictureRedirects::redirectTo(const QByteArray& location, int status) {
    TestHttpServer::Response response;
    response.status = status;
    response.reason = "Moved";
    response.headers = {{"Location", location}, {"Content-Type", "text/html"}};
    response.body = "<a href=\"" + location + "\">moved</a>";
    return response;
}

HttpResult TestPictureRedirects::getPicture(const QUrl& url) {
    std::optional<HttpResult> answer;
    client->getPicture(url, this, [&answer](HttpResult result) { answer = std::move(result); });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 20000))
        return {};
    return *answer;
}

// A chain of `hops` redirects, every kind of redirect status in turn, before the picture.
void TestPictureRedirects::byHopCount_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("followed");
    for (int hops = 0; hops <= 6; ++hops)
        QTest::addRow("%d", hops) << hops << (hops <= ServiceClient::kMaxPictureRedirects);
}

void TestPictureRedirects::byHopCount() {
    QFETCH(int, hops);
    QFETCH(bool, followed);
    for (int i = 1; i <= hops; ++i) {
        const QString next = i < hops ? QStringLiteral("/r%1").arg(i + 1) : QString("/logo.gif");
        web->on(QStringLiteral("/r%1").arg(i)) = redirectTo(next.toUtf8(), kStatuses[i % 5]);
    }
    const HttpResult result = getPicture(web->url(hops ? QString("/r1") : QString("/logo.gif")));
    QCOMPARE(result.answered(), followed);
    if (followed) {
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, kPicture);
        QCOMPARE(result.contentType, QByteArray("image/gif"));
    } else {
        QVERIFY(result.refused);
        QVERIFY2(result.error.contains(QStringLiteral("más de 5")), qPrintable(result.error));
    }
    // Every hop asked once, and nothing past the last one allowed.
    QCOMPARE(web->requests().size(), followed ? hops + 1 : ServiceClient::kMaxPictureRedirects + 1);
    QCOMPARE(web->requestsTo(QStringLiteral("/logo.gif")).size(), followed ? 1 : 0);
    for (const RecordedRequest& request : web->requests())
        QCOMPARE(request.method, QByteArray("GET"));
}

// Where one redirect from http://127.0.0.1:<web>/fotos/r leads. In `location` and `path`, %1 is
// the plain server's port and %2 the HTTPS server's.
void TestPictureRedirects::byLocation_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("server"); // which server is asked next: "web", "secure" or none
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("answered");

    // By scheme.
    QTest::newRow("https, the service host") << "https://127.0.0.1:%2/logo.gif"
                                             << "secure" << QByteArray("/logo.gif") << true;
    QTest::newRow("http") << "http://127.0.0.1:%1/logo.gif"
                          << "web" << QByteArray("/logo.gif") << true;
    QTest::newRow("HTTPS in capitals") << "HTTPS://127.0.0.1:%2/logo.gif"
                                       << "secure" << QByteArray("/logo.gif") << true;
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/logo.gif"
                         << "" << QByteArray() << false;
    QTest::newRow("file") << "file:///etc/hostname"
                          << "" << QByteArray() << false;
    QTest::newRow("data") << "data:image/gif;base64,R0lGODlhAQABAAAAACw="
                          << "" << QByteArray() << false;
    QTest::newRow("no host") << "http:///logo.gif"
                             << "" << QByteArray() << false;
    QTest::newRow("no location") << ""
                                 << "" << QByteArray() << false;
    // The extra authority vouches for the service host alone: the same server under another
    // name is not trusted through it.
    QTest::newRow("https, another host") << "https://localhost:%2/logo.gif"
                                         << "" << QByteArray() << false;

    // By form: absolute, or relative to the hop's own address.
    QTest::newRow("absolute path") << "/logo.gif"
                                   << "web" << QByteArray("/logo.gif") << true;
    QTest::newRow("relative path") << "logo.gif"
                                   << "web" << QByteArray("/fotos/logo.gif") << true;
    QTest::newRow("up a folder") << "../logo.gif"
                                 << "web" << QByteArray("/logo.gif") << true;
    QTest::newRow("query only") << "?v=2"
                                << "web" << QByteArray("/fotos/r?v=2") << true;
    QTest::newRow("scheme-relative") << "//127.0.0.1:%1/logo.gif"
                                     << "web" << QByteArray("/logo.gif") << true;
}

void TestPictureRedirects::byLocation() {
    QFETCH(QString, location);
    QFETCH(QString, server);
    QFETCH(QByteArray, path);
    QFETCH(bool, answered);
    // The first request to the path is redirected; a later one (the same path with a query)
    // finds the picture.
    const QString from = QStringLiteral("/fotos/r");
    TestHttpServer::Response moved =
        redirectTo(QString(location)
                       .replace(QLatin1String("%1"), QString::number(web->port()))
                       .replace(QLatin1String("%2"), QString::number(secure->port()))
                       .toUtf8());
    if (location.isEmpty())
        moved.headers = {};
    const TestHttpServer::Response picture = web->on(QStringLiteral("/logo.gif"));
    web->enqueue(from, moved);
    web->enqueue(from, picture);
    web->on(QStringLiteral("/fotos/logo.gif")) = picture;

    const HttpResult result = getPicture(web->url(from));
    QCOMPARE(result.answered(), answered);
    if (answered) {
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, kPicture);
    } else {
        QVERIFY(!result.error.isEmpty());
    }
    const QList<RecordedRequest> webAsked = web->requests();
    const QList<RecordedRequest> secureAsked = secure->requests();
    QCOMPARE(webAsked.size(), server == QLatin1String("web") ? 2 : 1);
    QCOMPARE(secureAsked.size(), server == QLatin1String("secure") ? 1 : 0);
    if (server == QLatin1String("web"))
        QCOMPARE(webAsked.last().path, path);
    if (server == QLatin1String("secure"))
        QCOMPARE(secureAsked.last().path, path);
}

// Two redirects and the picture, each answer within the limits on its own, the three together
// within them or not.
void TestPictureRedirects::theLimitsHoldForTheWholeChain_data() {
    QTest::addColumn<int>("bodyBytes"); // of each answer
    QTest::addColumn<int>("delayMs");   // before each answer
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("refusal");
    // The limit is 100 KiB, the deadline 1.5 s.
    QTest::newRow("size: 3 x 30 KiB") << 30 * 1024 << 0 << true << QString();
    QTest::newRow("size: 3 x 40 KiB") << 40 * 1024 << 0 << false << QStringLiteral("límite");
    QTest::newRow("time: 3 x 0.1 s") << 100 << 100 << true << QString();
    QTest::newRow("time: 3 x 0.7 s")
        << 100 << 700 << false << QStringLiteral("no terminó de responder");
}

void TestPictureRedirects::theLimitsHoldForTheWholeChain() {
    QFETCH(int, bodyBytes);
    QFETCH(int, delayMs);
    QFETCH(bool, answered);
    QFETCH(QString, refusal);
    client->setMaxAnswerBytes(AnswerKind::Image, 100 * 1024);
    client->setDeadline(1500ms);
    client->setInactivityLimit(10s);
    const QByteArray padding(bodyBytes - kPicture.size(), ' ');
    for (const char* path : {"/r1", "/r2"}) {
        TestHttpServer::Response moved =
            redirectTo(path == QByteArray("/r1") ? "/r2" : "/logo.gif");
        moved.body = padding + kPicture;
        moved.delayMs = delayMs;
        web->on(QString::fromLatin1(path)) = moved;
    }
    web->on(QStringLiteral("/logo.gif")).body = kPicture + padding;
    web->on(QStringLiteral("/logo.gif")).delayMs = delayMs;

    QElapsedTimer clock;
    clock.start();
    const HttpResult result = getPicture(web->url(QStringLiteral("/r1")));
    QCOMPARE(result.answered(), answered);
    if (answered) {
        QCOMPARE(result.body, kPicture + padding);
    } else {
        QVERIFY(result.refused);
        QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
        QVERIFY(result.body.isEmpty());
    }
    // The deadline ends the chain, not each hop: well before three hops of 0.7 s.
    if (delayMs > 500 && !answered)
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

// A redirect loop ends at the limit of hops.
void TestPictureRedirects::aLoopEnds_data() {
    QTest::addColumn<QStringList>("loop");
    QTest::newRow("to itself") << QStringList{QStringLiteral("/a")};
    QTest::newRow("between two") << QStringList{QStringLiteral("/a"), QStringLiteral("/b")};
    QTest::newRow("over three, absolute")
        << QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
}

void TestPictureRedirects::aLoopEnds() {
    QFETCH(QStringList, loop);
    for (qsizetype i = 0; i < loop.size(); ++i) {
        const QString next = loop[(i + 1) % loop.size()];
        web->on(loop[i]) =
            redirectTo(loop.size() == 3 ? web->url(next).toEncoded() : next.toUtf8());
    }
    const HttpResult result = getPicture(web->url(loop.first()));
    QVERIFY(!result.answered());
    QVERIFY(result.refused);
    QVERIFY2(result.error.contains(QStringLiteral("más de 5")), qPrintable(result.error));
    QCOMPARE(web->requests().size(), ServiceClient::kMaxPictureRedirects + 1);
}

// The company's logo on a web host that moved its pictures to HTTPS, with a 301 to the same
// path, shows through the image loader.
void TestPictureRedirects::aPictureMovedToHttpsShows() {
    const QString path = QStringLiteral("/imagenes/empresa/logo.png");
    secure->on(path).body = test_pictures::encoded({30, 10}, "PNG");
    secure->on(path).headers = {{"Content-Type", "image/png"}};
    web->on(path) = redirectTo(secure->url(path).toEncoded());
    ImageLoader loader(*client);
    std::optional<QImage> logo;
    QObject screen;
    loader.load(web->url(path), 120, &screen, [&logo](QImage image) { logo = image; });
    QTRY_VERIFY_WITH_TIMEOUT(logo.has_value(), 20000);
    QCOMPARE(logo->size(), QSize(30, 10));
    QCOMPARE(web->requestsTo(path).size(), 1);
    QCOMPARE(secure->requestsTo(path).size(), 1);
}

// Pictures go over https at every hop; over http only with plain HTTP on, and then refused
// before anything is sent.
void TestPictureRedirects::aPictureOverHttpNeedsPlainHttp_data() {
    QTest::addColumn<bool>("plainHttp");
    QTest::addColumn<bool>("redirected"); // from https to http, or over http at once
    QTest::newRow("http, plain HTTP off") << false << false;
    QTest::newRow("http, plain HTTP on") << true << false;
    QTest::newRow("https to http, plain HTTP off") << false << true;
    QTest::newRow("https to http, plain HTTP on") << true << true;
}

void TestPictureRedirects::aPictureOverHttpNeedsPlainHttp() {
    QFETCH(bool, plainHttp);
    QFETCH(bool, redirected);
    ServiceConfig config = secure->serviceConfig();
    config.plainHttp = plainHttp;
    client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
    const QString path = QStringLiteral("/logo.gif");
    secure->on(QStringLiteral("/movida")) = redirectTo(web->url(path).toEncoded());
    const HttpResult result =
        getPicture(redirected ? secure->url(QStringLiteral("/movida")) : web->url(path));
    QCOMPARE(result.answered(), plainHttp);
    QCOMPARE(result.cause, plainHttp ? HttpResult::Cause::None : HttpResult::Cause::Scheme);
    QCOMPARE(web->requests().size(), plainHttp ? 1 : 0);
    QCOMPARE(secure->requests().size(), redirected ? 1 : 0);
}

// A picture reaches public addresses, or those of the service host's own class: with the
// service on loopback a picture on loopback shows, and one on the local network, a link-local,
// multicast or unspecified address is refused before any connection, at any hop. A name is
// checked on the address it resolved to.
void TestPictureRedirects::aPictureReachesOnlyItsAddresses_data() {
    QTest::addColumn<QString>("serviceHost");
    QTest::addColumn<QString>("address"); // %1: the plain server's port, %2: this machine's name
    QTest::addColumn<bool>("redirected"); // named by a redirect from the plain server
    QTest::addColumn<HttpResult::Cause>("cause");
    using C = HttpResult::Cause;
    const QString loopback = QStringLiteral("127.0.0.1");
    const QString internet = QStringLiteral("93.184.216.34");
    QTest::newRow("loopback, the service's own class")
        << loopback << "http://127.0.0.1:%1/logo.gif" << false << C::None;
    QTest::newRow("a name on loopback, the service's own class")
        << loopback << "http://%2:%1/logo.gif" << false << C::None;
    for (const char* address :
         {"10.255.255.1", "172.16.0.1", "192.168.0.1", "100.64.0.1", "169.254.169.254", "[fe80::1]",
          "[fd00::1]", "224.0.0.1", "[ff02::1]", "0.0.0.0", "[::]", "[::ffff:10.0.0.1]"}) {
        QTest::addRow("%s", address) << loopback
                                     << QStringLiteral("http://%1:%2/logo.gif")
                                            .arg(QLatin1String(address))
                                            .arg(QLatin1String("%1"))
                                     << false << C::Address;
    }
    QTest::newRow("a redirect to the local network")
        << loopback << "http://10.255.255.1/logo.gif" << true << C::Address;
    QTest::newRow("loopback, the service on the internet")
        << internet << "http://127.0.0.1:%1/logo.gif" << false << C::Address;
    QTest::newRow("a name on loopback, the service on the internet")
        << internet << "http://%2:%1/logo.gif" << false << C::Address;
}

void TestPictureRedirects::aPictureReachesOnlyItsAddresses() {
    QFETCH(QString, serviceHost);
    QFETCH(QString, address);
    QFETCH(bool, redirected);
    QFETCH(HttpResult::Cause, cause);
    const QString machine = QSysInfo::machineHostName();
    if (address.contains(QLatin1String("%2"))) {
        const QHostInfo resolved = QHostInfo::fromName(machine);
        if (resolved.addresses().isEmpty() || !resolved.addresses().first().isLoopback())
            QSKIP("this machine's name does not resolve to a loopback address");
    }
    address.replace(QLatin1String("%1"), QString::number(web->port()))
        .replace(QLatin1String("%2"), machine);
    ServiceConfig config = secure->serviceConfig();
    config.host = serviceHost;
    config.plainHttp = true;
    const QString from = QStringLiteral("/fotos/r");
    web->on(from) = redirectTo(address.toUtf8());
    client = std::make_unique<ServiceClient>(config, std::make_unique<CurlHttpTransport>());
    const HttpResult result = getPicture(redirected ? web->url(from) : QUrl(address));
    QCOMPARE(result.cause, cause);
    QCOMPARE(result.answered(), cause == HttpResult::Cause::None);
    if (result.answered())
        QCOMPARE(result.body, kPicture);
    QCOMPARE(web->requestsTo(QStringLiteral("/logo.gif")).size(), result.answered() ? 1 : 0);
}

QTEST_MAIN(TestPictureRedirects)
#include "tst_picture_redirects.moc"
