// The bundled demo web service as users run it: the built demo-service on free loopback ports
// with a state folder of its own, reached over plain HTTP and HTTPS by clients that write every
// byte themselves, as a page in a browser or another program on the machine could.

#include <QDate>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <vector>
#include <zlib.h>

namespace {

const QString kDemo = QStringLiteral(QUELVAN_DEMO_SERVICE);

// The bounds of the waits. The first start makes the service's certificates with openssl.
constexpr int kStartMs = 60000;
constexpr int kAnswerMs = 15000;
// The service cuts a request off 10 s after its first byte and closes a silent connection
// after 5 s; the tests allow as much again and more for a busy machine.
constexpr int kCutOffMs = 25000;

constexpr qsizetype kBodyLimit = 4 * 1024 * 1024;

quint16 freePort(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
    QTcpServer probe;
    probe.listen(address, 0);
    return probe.serverPort();
}

// One run of demo-service; what it prints is gathered as it comes.
class DemoService {
public:
    DemoService() {
        // The service ends with the test, even when the test is ended before it could stop it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_out += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_err += m_process.readAllStandardError(); });
    }
    ~DemoService() { stop(); }
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Starts it on two ports that are free on `address`, with the given state folder and extra
    // arguments.
    void start(const QString& state, const QStringList& extra = {},
               const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        httpPort = freePort(address);
        do
            httpsPort = freePort(address);
        while (httpsPort == httpPort);
        m_process.start(kDemo,
                        QStringList{QStringLiteral("--http-port"), QString::number(httpPort),
                                    QStringLiteral("--https-port"), QString::number(httpsPort),
                                    QStringLiteral("--state"), state} +
                            extra);
    }
    // True once both servers listen (the service prints its addresses then).
    bool listening(int timeoutMs) {
        return QTest::qWaitFor([this] { return m_out.contains("https://") || !running(); },
                               timeoutMs) &&
               m_out.contains("https://");
    }
    bool finished(int timeoutMs) {
        return QTest::qWaitFor([this] { return !running(); }, timeoutMs);
    }
    void stop() {
        if (!running())
            return;
        m_process.terminate();
        if (!finished(10000)) {
            m_process.kill();
            finished(5000);
        }
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    qint64 pid() const { return m_process.processId(); }
    const QByteArray& output() const { return m_out; }
    QByteArray describe() const {
        return "standard output:\n" + m_out + "\nstandard error:\n" + m_err +
               (running() ? "\n(running)" : "\n(exit code " + QByteArray::number(exitCode()) + ")");
    }

    quint16 httpPort = 0;
    quint16 httpsPort = 0;

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// One connection to the service that sends exactly the bytes it is given and gathers what
// comes back.
class Client : public QObject {
public:
    Client(bool tls, quint16 port, const QList<QSslCertificate>& authority) {
        connect(&socket, &QSslSocket::readyRead, this, [this] { received += socket.readAll(); });
        connect(&socket, &QSslSocket::disconnected, this, [this] { closed = true; });
        connect(&socket, &QSslSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) {
                    // A connection that was up and fails is over, whether closed or reset.
                    if (error == QAbstractSocket::RemoteHostClosedError || ready)
                        closed = true;
                    if (error != QAbstractSocket::RemoteHostClosedError)
                        problems << socket.errorString();
                });
        connect(&socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& e : errors)
                problems << e.errorString();
        });
        if (tls) {
            QSslConfiguration configuration = socket.sslConfiguration();
            configuration.setCaCertificates(authority);
            socket.setSslConfiguration(configuration);
            connect(&socket, &QSslSocket::encrypted, this, [this] { ready = true; });
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        } else {
            connect(&socket, &QSslSocket::connected, this, [this] { ready = true; });
            socket.connectToHost(QHostAddress::LocalHost, port);
        }
    }

    bool waitReady() {
        return QTest::qWaitFor([this] { return ready || closed || !problems.isEmpty(); },
                               kAnswerMs) &&
               ready;
    }

    // Whether a whole answer is in: its headers and as many body bytes as they announced.
    bool answered() const {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        if (at < 0)
            return closed;
        const qsizetype lineEnd = head.indexOf("\r\n", at + 2);
        const qsizetype length =
            head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
        return received.size() - end - 4 >= length;
    }

    QSslSocket socket;
    QByteArray received;
    QStringList problems;
    bool ready = false;
    bool closed = false;
};

// A client that writes `atOnce` as soon as it is connected, then one byte a second: `trickle`,
// then `filler` for ever. With both empty it only stays silent.
class SlowClient : public Client {
public:
    SlowClient(bool tls, quint16 port, const QList<QSslCertificate>& authority, QByteArray atOnce,
               QByteArray trickle, char filler)
        : Client(tls, port, authority), m_atOnce(std::move(atOnce)), m_trickle(std::move(trickle)),
          m_filler(filler) {
        m_timer.setInterval(1000);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (closed) {
                m_timer.stop();
                return;
            }
            socket.write(sent < m_trickle.size() ? m_trickle.mid(sent, 1)
                                                 : QByteArray(1, m_filler));
            ++sent;
        });
        connect(&socket, tls ? &QSslSocket::encrypted : &QSslSocket::connected, this, [this] {
            if (m_atOnce.isEmpty() && m_trickle.isEmpty())
                return;
            socket.write(m_atOnce);
            m_timer.start();
        });
    }
    bool silent() const { return m_atOnce.isEmpty() && m_trickle.isEmpty(); }

    qsizetype sent = 0; // bytes trickled so far

private:
    QByteArray m_atOnce;
    QByteArray m_trickle;
    char m_filler;
    QTimer m_timer;
};

int statusOf(const QByteArray& answer) {
    if (!answer.startsWith("HTTP/1.1 "))
        return 0;
    return answer.mid(9, 3).toInt();
}

// The statuses of the whole answers in what came back on one connection, in order.
QList<int> statusesOf(QByteArray received) {
    QList<int> statuses;
    for (qsizetype end; (end = received.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        const qsizetype lineEnd = at < 0 ? -1 : head.indexOf("\r\n", at + 2);
        const qsizetype length =
            at < 0 ? 0
                   : head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
        if (received.size() - end - 4 < length)
            break;
        statuses << statusOf(received);
        received.remove(0, end + 4 + length);
    }
    return statuses;
}

QByteArray bodyOf(const QByteArray& answer) {
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

QByteArray request(const QByteArray& method, const QByteArray& target, const QByteArray& headers,
                   const QByteArray& body = {}) {
    return method + ' ' + target + " HTTP/1.1\r\n" + headers + "\r\n" + body;
}

// The headers of a form post with this body.
QByteArray formHeaders(const QByteArray& body) {
    return "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n";
}

const QByteArray kSignIn = "correo=1001&pass=demo123&idemp=100";

// A record of employee 6002 (mode 3: photo, no position) with its photo, the whole body
// `total` bytes long.
QByteArray recordWithPhoto(qsizetype total, QByteArray* headers) {
    const QByteArray boundary = "demo-test-boundary";
    const std::pair<const char*, const char*> fields[] = {
        {"value1", "6002"}, {"value2", ""},   {"value3", ""}, {"value4", "1"},
        {"value5", ""},     {"value6", "22"}, {"value7", "3"}};
    QByteArray head;
    for (const auto& [name, value] : fields)
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    head += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"captura.png\"\r\n"
            "Content-Type: image/png\r\n\r\n";
    const QByteArray tail = "\r\n--" + boundary + "--\r\n";
    const QByteArray body = head + QByteArray(total - head.size() - tail.size(), 'p') + tail;
    *headers = "Content-Type: multipart/form-data; boundary=" + boundary +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return body;
}

// `inflated` zero bytes in gzip: a thousandth of their size on the wire.
QByteArray gzipBomb(qsizetype inflated) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_RLE);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    char chunk[64 * 1024];
    for (qsizetype done = 0; done < inflated; done += zeros.size()) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = static_cast<uInt>(zeros.size());
        const int flush = done + zeros.size() >= inflated ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// The peak resident memory of a process, in KiB, or -1.
qint64 peakMemoryKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool printableLines(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '\n' || (c >= 0x20 && c <= 0x7E); });
}

} // namespace

class TestDemoService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void everyPathOverBothSchemes_data();
    void everyPathOverBothSchemes();
    void onlyLoopbackHosts_data();
    void onlyLoopbackHosts();
    void onlyOwnOrigin_data();
    void onlyOwnOrigin();
    void bodiesOfKnownLengthUncompressed_data();
    void bodiesOfKnownLengthUncompressed();
    void connectionKeptOnlyAfterServedRequests_data();
    void connectionKeptOnlyAfterServedRequests();
    void compressedBombNotInflated();
    void slowClientsCutOffOthersServed();
    void slowConnectionsHoldNoRequestUp_data();
    void slowConnectionsHoldNoRequestUp();
    void idleConnectionFloodDrains();
    void logEscapesClientTexts_data();
    void logEscapesClientTexts();
    void hostOptionIsALoopbackAddress_data();
    void hostOptionIsALoopbackAddress();

private:
    quint16 port(bool tls) const { return tls ? m_service.httpsPort : m_service.httpPort; }
    QByteArray hostLine(bool tls) const {
        return "Host: 127.0.0.1:" + QByteArray::number(port(tls)) + "\r\n";
    }
    // %P, %S and %O in a table's text: the HTTP port, the HTTPS port and a port of nobody.
    QByteArray ports(QByteArray text) const {
        return text.replace("%P", QByteArray::number(m_service.httpPort))
            .replace("%S", QByteArray::number(m_service.httpsPort))
            .replace("%O", QByteArray::number(m_otherPort));
    }
    // Sends bytes on a fresh connection; what came back once a whole answer is in or the
    // service closed the connection. Nothing (and m_problem says why) when neither happened.
    std::optional<QByteArray> exchange(bool tls, const QByteArray& bytes, bool* closed = nullptr);
    // The number of today's records of an employee, as the history path counts them.
    std::optional<int> recordsToday(const QByteArray& employee);

    QTemporaryDir m_dir;
    QString m_state;
    DemoService m_service;
    QList<QSslCertificate> m_authority;
    quint16 m_otherPort = 0;
    QByteArray m_problem;
};

void TestDemoService::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_state = m_dir.filePath(QStringLiteral("demo-state"));
    m_service.start(m_state);
    QVERIFY2(m_service.listening(kStartMs), m_service.describe().constData());
    m_authority = QSslCertificate::fromPath(m_state + QStringLiteral("/ca.pem"));
    QCOMPARE(m_authority.size(), 1);
    do
        m_otherPort = freePort();
    while (m_otherPort == m_service.httpPort || m_otherPort == m_service.httpsPort);
}

std::optional<QByteArray> TestDemoService::exchange(bool tls, const QByteArray& bytes,
                                                    bool* closed) {
    Client client(tls, port(tls), m_authority);
    if (!client.waitReady()) {
        m_problem = "no connection: " + client.problems.join(QStringLiteral("; ")).toUtf8();
        return std::nullopt;
    }
    client.socket.write(bytes);
    if (!QTest::qWaitFor([&client] { return client.answered() || client.closed; }, kAnswerMs)) {
        m_problem = "no whole answer in time; received: " + client.received.left(300);
        return std::nullopt;
    }
    if (closed) {
        // A refused request ends its connection; give the close the same bound.
        *closed = QTest::qWaitFor([&client] { return client.closed; }, kAnswerMs);
    }
    return client.received;
}

std::optional<int> TestDemoService::recordsToday(const QByteArray& employee) {
    const QByteArray form =
        "usuario=" + employee + "&fecha=" + QDate::currentDate().toString(Qt::ISODate).toLatin1();
    const auto answer = exchange(false, request("POST", "/quelvandesktop/php/registros.php",
                                                hostLine(false) + formHeaders(form), form));
    if (!answer || statusOf(*answer) != 200)
        return std::nullopt;
    const QByteArray body = bodyOf(*answer);
    return body == "null" ? 0 : int(body.count("\"registro\""));
}

// The service answers every path of the web service over HTTPS exactly as over plain HTTP.
void TestDemoService::everyPathOverBothSchemes_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("answerStart");

    struct Path {
        const char* name;
        QByteArray method, path, form, answerStart;
    };
    const Path paths[] = {
        {"privacy page", "GET", "/privacidad.php", {}, "<!DOCTYPE html>"},
        {"discounts page", "GET", "/descuentos_trabajadores.php", {}, "<!DOCTYPE html>"},
        {"promotions", "GET", "/php/mostrar_promos.php", {}, "1"},
        {"sign-in", "POST", "/trabenu/php/ingresar.php", kSignIn, "1##5001##"},
        {"record", "POST", "/quelvandesktop/php/subir_media.php",
         "value1=6003&value2=&value3=&value4=1&value5=&value6=23&value7=4", "1"},
        {"notice", "POST", "/quelvandesktop/php/avisero.php", "usuario=5001&es=1",
         "{\"respuesta\":\"1\""},
        {"history", "POST", "/quelvandesktop/php/registros.php", "usuario=5001&fecha=2000-01-01",
         "null"},
        {"profile", "POST", "/trabenu/php/datos_perfil.php", "usuario=5001",
         "{\"imagen\":\"%scheme://127.0.0.1:%port/img/perfil_5001.png\""},
        {"login picture", "GET", "/img/login_100.png", {}, "\x89PNG"},
        {"logo", "GET", "/img/logo_100.png", {}, "\x89PNG"},
        {"profile photo", "GET", "/img/perfil_5001.png", {}, "\x89PNG"},
    };
    for (const bool tls : {false, true})
        for (const Path& p : paths) {
            QByteArray start = p.answerStart;
            start.replace("%scheme", tls ? "https" : "http")
                .replace("%port", QByteArray::number(port(tls)));
            QTest::addRow("%s %s", tls ? "https" : "http", p.name)
                << tls << p.method << p.path << p.form << start;
        }
}

void TestDemoService::everyPathOverBothSchemes() {
    QFETCH(bool, tls);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, answerStart);

    const QByteArray headers = hostLine(tls) + (method == "POST" ? formHeaders(form) : "");
    const auto answer = exchange(tls, request(method, path, headers, form));
    QVERIFY2(answer, m_problem.constData());
    QCOMPARE(statusOf(*answer), 200);
    QVERIFY2(bodyOf(*answer).startsWith(answerStart), answer->left(400).constData());
}

// Only a Host that names this machine's loopback interface, with this server's port or none,
// is served: a page whose name was made to resolve to 127.0.0.1 (DNS rebinding) sends its own.
void TestDemoService::onlyLoopbackHosts_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("hostHeaders");
    QTest::addColumn<bool>("served");

    QTest::newRow("127.0.0.1 with the port")
        << false << QByteArray("Host: 127.0.0.1:%P\r\n") << true;
    QTest::newRow("127.0.0.1 alone") << false << QByteArray("Host: 127.0.0.1\r\n") << true;
    QTest::newRow("localhost with the port")
        << false << QByteArray("Host: localhost:%P\r\n") << true;
    QTest::newRow("localhost in capitals") << false << QByteArray("Host: LOCALHOST\r\n") << true;
    QTest::newRow("[::1] with the port") << false << QByteArray("Host: [::1]:%P\r\n") << true;
    QTest::newRow("[::1] alone") << false << QByteArray("Host: [::1]\r\n") << true;
    QTest::newRow("[::1] written out")
        << false << QByteArray("Host: [0:0:0:0:0:0:0:1]:%P\r\n") << true;
    QTest::newRow("another loopback address")
        << false << QByteArray("Host: 127.0.0.2:%P\r\n") << true;
    QTest::newRow("https 127.0.0.1") << true << QByteArray("Host: 127.0.0.1:%S\r\n") << true;
    QTest::newRow("https localhost") << true << QByteArray("Host: localhost:%S\r\n") << true;

    QTest::newRow("a name") << false << QByteArray("Host: evil.example\r\n") << false;
    QTest::newRow("a name with the port")
        << false << QByteArray("Host: evil.example:%P\r\n") << false;
    QTest::newRow("127.0.0.1 as a prefix")
        << false << QByteArray("Host: 127.0.0.1.evil.example:%P\r\n") << false;
    QTest::newRow("localhost as a prefix")
        << false << QByteArray("Host: localhost.evil.example\r\n") << false;
    QTest::newRow("user info") << false << QByteArray("Host: evil.example@127.0.0.1:%P\r\n")
                               << false;
    QTest::newRow("another port") << false << QByteArray("Host: 127.0.0.1:%O\r\n") << false;
    QTest::newRow("the other server's port")
        << false << QByteArray("Host: 127.0.0.1:%S\r\n") << false;
    QTest::newRow("an empty port") << false << QByteArray("Host: 127.0.0.1:\r\n") << false;
    QTest::newRow("a port with a tail")
        << false << QByteArray("Host: 127.0.0.1:%P.evil\r\n") << false;
    QTest::newRow("the unspecified address")
        << false << QByteArray("Host: 0.0.0.0:%P\r\n") << false;
    QTest::newRow("a LAN address") << false << QByteArray("Host: 192.168.1.10:%P\r\n") << false;
    QTest::newRow("IPv6 without brackets") << false << QByteArray("Host: ::1\r\n") << false;
    QTest::newRow("IPv4-mapped IPv6")
        << false << QByteArray("Host: [::ffff:127.0.0.1]:%P\r\n") << false;
    QTest::newRow("no Host") << false << QByteArray() << false;
    QTest::newRow("two Hosts") << false
                               << QByteArray("Host: 127.0.0.1:%P\r\nHost: evil.example\r\n")
                               << false;
    QTest::newRow("https a name") << true << QByteArray("Host: evil.example:%S\r\n") << false;
    QTest::newRow("https 127.0.0.1 as a prefix")
        << true << QByteArray("Host: 127.0.0.1.evil.example\r\n") << false;
}

void TestDemoService::onlyLoopbackHosts() {
    QFETCH(bool, tls);
    QFETCH(QByteArray, hostHeaders);
    QFETCH(bool, served);

    bool closed = false;
    const auto answer = exchange(tls, request("GET", "/php/mostrar_promos.php", ports(hostHeaders)),
                                 served ? nullptr : &closed);
    QVERIFY2(answer, m_problem.constData());
    if (served) {
        QCOMPARE(statusOf(*answer), 200);
        QCOMPARE(bodyOf(*answer), QByteArray("1"));
    } else {
        QCOMPARE(statusOf(*answer), 421);
        QVERIFY(!bodyOf(*answer).contains("evil"));
        QVERIFY2(closed, "the service kept the connection of a refused request open");
    }
}

// A request that a page sends names that page in Origin; only the service's own pages may
// post to it. The record path shows that a refused post stores nothing.
void TestDemoService::onlyOwnOrigin_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("originHeaders");
    QTest::addColumn<bool>("stored");

    QTest::newRow("no Origin") << false << QByteArray() << true;
    QTest::newRow("own origin") << false << QByteArray("Origin: http://127.0.0.1:%P\r\n") << true;
    QTest::newRow("own origin by name")
        << false << QByteArray("Origin: http://localhost:%P\r\n") << true;
    QTest::newRow("https own origin")
        << true << QByteArray("Origin: https://127.0.0.1:%S\r\n") << true;

    QTest::newRow("another site") << false << QByteArray("Origin: https://evil.example\r\n")
                                  << false;
    QTest::newRow("null") << false << QByteArray("Origin: null\r\n") << false;
    QTest::newRow("127.0.0.1 as a prefix")
        << false << QByteArray("Origin: http://127.0.0.1.evil.example:%P\r\n") << false;
    QTest::newRow("another local port")
        << false << QByteArray("Origin: http://127.0.0.1:%O\r\n") << false;
    QTest::newRow("the default port")
        << false << QByteArray("Origin: http://127.0.0.1\r\n") << false;
    QTest::newRow("the other scheme")
        << false << QByteArray("Origin: https://127.0.0.1:%P\r\n") << false;
    QTest::newRow("with a path") << false << QByteArray("Origin: http://127.0.0.1:%P/\r\n")
                                 << false;
    QTest::newRow("user info") << false
                               << QByteArray("Origin: http://evil.example@127.0.0.1:%P\r\n")
                               << false;
    QTest::newRow("two Origins")
        << false << QByteArray("Origin: http://127.0.0.1:%P\r\nOrigin: https://evil.example\r\n")
        << false;
    QTest::newRow("https the plain server's origin")
        << true << QByteArray("Origin: http://127.0.0.1:%S\r\n") << false;
    QTest::newRow("https another site")
        << true << QByteArray("Origin: https://evil.example\r\n") << false;
}

void TestDemoService::onlyOwnOrigin() {
    QFETCH(bool, tls);
    QFETCH(QByteArray, originHeaders);
    QFETCH(bool, stored);

    const auto before = recordsToday("6004");
    QVERIFY2(before, m_problem.constData());
    const QByteArray form = "value1=6004&value2=25.6&value3=-100.3&value4=1&value5=&value6=24&"
                            "value7=1";
    const auto answer =
        exchange(tls, request("POST", "/quelvandesktop/php/subir_media.php",
                              hostLine(tls) + ports(originHeaders) + formHeaders(form), form));
    QVERIFY2(answer, m_problem.constData());
    QCOMPARE(statusOf(*answer), stored ? 200 : 403);
    QCOMPARE(bodyOf(*answer) == "1", stored);
    QCOMPARE(recordsToday("6004"), *before + (stored ? 1 : 0));
}

// A body comes whole, uncompressed, of the length its headers announce, up to 4 MiB; anything
// else is refused from the headers alone.
void TestDemoService::bodiesOfKnownLengthUncompressed_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QByteArray form = kSignIn;
    const QByteArray urlencoded = "Content-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray length = "Content-Length: " + QByteArray::number(form.size()) + "\r\n";
    const QByteArray gzipped = [] {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
        char out[256];
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kSignIn.constData()));
        z.avail_in = static_cast<uInt>(kSignIn.size());
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        deflate(&z, Z_FINISH);
        const QByteArray bytes(out, static_cast<qsizetype>(sizeof out - z.avail_out));
        deflateEnd(&z);
        return bytes;
    }();
    const QByteArray gzippedLength =
        "Content-Length: " + QByteArray::number(gzipped.size()) + "\r\n";

    QTest::newRow("plain form") << false << QByteArray("POST") << urlencoded + length << form
                                << 200;
    QTest::newRow("identity encoding")
        << false << QByteArray("POST") << urlencoded + "Content-Encoding: identity\r\n" + length
        << form << 200;
    for (const char* encoding : {"gzip", "GZIP", "x-gzip", "deflate", "br", "identity, gzip"})
        QTest::addRow("encoding %s", encoding)
            << false << QByteArray("POST")
            << urlencoded + "Content-Encoding: " + encoding + "\r\n" + gzippedLength << gzipped
            << 415;
    QTest::newRow("identity and gzip headers")
        << false << QByteArray("POST")
        << urlencoded + "Content-Encoding: identity\r\nContent-Encoding: gzip\r\n" + gzippedLength
        << gzipped << 415;
    QTest::newRow("https gzip") << true << QByteArray("POST")
                                << urlencoded + "Content-Encoding: gzip\r\n" + gzippedLength
                                << gzipped << 415;

    QTest::newRow("chunked") << false << QByteArray("POST")
                             << urlencoded + "Transfer-Encoding: chunked\r\n"
                             << QByteArray::number(form.size(), 16) + "\r\n" + form +
                                    "\r\n0\r\n\r\n"
                             << 411;
    QTest::newRow("chunked with a length")
        << false << QByteArray("POST") << urlencoded + "Transfer-Encoding: chunked\r\n" + length
        << QByteArray::number(form.size(), 16) + "\r\n" + form + "\r\n0\r\n\r\n"
        << 411;
    QTest::newRow("no length") << false << QByteArray("POST") << urlencoded << form << 411;
    QTest::newRow("two lengths") << false << QByteArray("POST") << urlencoded + length + length
                                 << form << 400;
    QTest::newRow("a length with a tail")
        << false << QByteArray("POST")
        << urlencoded + "Content-Length: " + QByteArray::number(form.size()) + "x\r\n"
        << form << 400;
    QTest::newRow("a negative length")
        << false << QByteArray("POST") << urlencoded + "Content-Length: -1\r\n"
        << form << 400;
    QTest::newRow("a body on a GET")
        << false << QByteArray("GET") << QByteArray("Content-Length: 5\r\n") << QByteArray("hello")
        << 400;

    QByteArray headers;
    const QByteArray atLimit = recordWithPhoto(kBodyLimit, &headers);
    QTest::newRow("a record of 4 MiB") << false << QByteArray("POST") << headers << atLimit << 200;
    QTest::newRow("https a record of 4 MiB")
        << true << QByteArray("POST") << headers << atLimit << 200;
    const QByteArray overLimit = recordWithPhoto(kBodyLimit + 1, &headers);
    QTest::newRow("a record of 4 MiB and a byte")
        << false << QByteArray("POST") << headers << overLimit << 413;
    QTest::newRow("https a record of 4 MiB and a byte")
        << true << QByteArray("POST") << headers << overLimit << 413;
    QTest::newRow("an announced gigabyte, headers only")
        << false << QByteArray("POST") << urlencoded + "Content-Length: 1073741824\r\n"
        << QByteArray() << 413;
}

void TestDemoService::bodiesOfKnownLengthUncompressed() {
    QFETCH(bool, tls);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const QByteArray path =
        body.size() > 100000 ? "/quelvandesktop/php/subir_media.php" : "/trabenu/php/ingresar.php";
    bool closed = false;
    const auto answer = exchange(tls,
                                 request(method, method == "GET" ? "/php/mostrar_promos.php" : path,
                                         hostLine(tls) + headers, body),
                                 status == 200 ? nullptr : &closed);
    QVERIFY2(answer, m_problem.constData());
    QCOMPARE(statusOf(*answer), status);
    if (status == 200)
        QVERIFY2(bodyOf(*answer).startsWith("1"), answer->left(300).constData());
    else
        QVERIFY2(closed, "the service kept the connection of a refused request open");
}

// A connection carries another request only after the service's own answer to a whole request
// that the guard let through. After any other answer (the library's refusals among them) what
// follows may be the unread rest of a request, such as a body that a page of another site made
// to look like a request: it is never taken for one. The records of employee 6001 show whether
// such a request was stored.
void TestDemoService::connectionKeptOnlyAfterServedRequests_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArrayList>("pieces"); // sent in turn, %P and %S for the ports
    QTest::addColumn<int>("gapMs");             // between pieces; 0: all at once
    QTest::addColumn<QList<int>>("statuses");   // the whole answers, then the connection ends
    QTest::addColumn<int>("stored");            // records of employee 6001 stored
    QTest::addColumn<QByteArray>("cutOff");     // the connection's cut-off line, if any

    const QByteArray form = "value1=6001&value2=25.7&value3=-100.3&value4=1&value5=&value6=21&"
                            "value7=2";
    const auto record = [&](bool tls, const QByteArray& extra = {}) {
        return request("POST", "/quelvandesktop/php/subir_media.php",
                       (tls ? "Host: 127.0.0.1:%S\r\n" : "Host: 127.0.0.1:%P\r\n") + extra +
                           formHeaders(form),
                       form);
    };
    const auto promos = [](bool tls, const QByteArray& extra = {}) {
        return request("GET", "/php/mostrar_promos.php",
                       (tls ? "Host: 127.0.0.1:%S\r\n" : "Host: 127.0.0.1:%P\r\n") + extra);
    };
    const QByteArray close = "Connection: close\r\n";

    for (const bool tls : {false, true}) {
        const char* scheme = tls ? "https" : "http";
        const QByteArray host = tls ? "Host: 127.0.0.1:%S\r\n" : "Host: 127.0.0.1:%P\r\n";
        QTest::addRow("%s two requests", scheme)
            << tls << QByteArrayList{promos(tls) + promos(tls, close)} << 0 << QList<int>{200, 200}
            << 0 << QByteArray();
        // What a page of another site can send with fetch(): a target over the library's 8 KiB,
        // answered 414 before any check, and a body that is a whole request without Origin.
        const QByteArray smuggled = record(tls);
        QTest::addRow("%s a request line over 8 KiB, a record in its body", scheme)
            << tls
            << QByteArrayList{request("POST", '/' + QByteArray(9 * 1024, 'a'),
                                      host +
                                          "Origin: http://evil.example\r\n"
                                          "Content-Type: text/plain\r\nContent-Length: " +
                                          QByteArray::number(smuggled.size()) + "\r\n",
                                      smuggled)}
            << 0 << QList<int>{414} << 0 << QByteArray();
        QTest::addRow("%s a malformed request line, then header lines and a record", scheme)
            << tls
            << QByteArrayList{"G\x1B"
                              "ET / HTTP/1.1\r\n" +
                              host + "X-A: b\r\n\r\n" + record(tls)}
            << 0 << QList<int>{400} << 0 << QByteArray();
        // Requests that each come within their own bounds, one after another: two are answered,
        // the third is still coming in when the connection's 15 s are spent.
        const QByteArray start = "GET /php/mostrar_promos.php HTTP/1.1\r\n" + host;
        QByteArrayList slow{start, "\r\n", start, "\r\n", start};
        for (int i = 0; i < 8; ++i)
            slow << "X-Slow: " + QByteArray::number(i) + "\r\n";
        QTest::addRow("%s slow requests, one after another", scheme)
            << tls << slow << 3000 << QList<int>{200, 200, 408} << 0
            << QByteArray("connection not done within 15 s");
        // The fifth request's headers are in before the connection's 15 s are spent, its body
        // after them: the service has taken it up, and it is read and answered.
        const QByteArray signIn =
            "POST /trabenu/php/ingresar.php HTTP/1.1\r\n" + host + formHeaders(kSignIn) + "\r\n";
        QByteArrayList lateBody{promos(tls), promos(tls),      promos(tls),    promos(tls),
                                signIn,      kSignIn.left(10), kSignIn.mid(10)};
        QTest::addRow("%s a request taken up within the connection's time, its body after it",
                      scheme)
            << tls << lateBody << 3000 << QList<int>{200, 200, 200, 200, 200} << 0 << QByteArray();
    }
    QTest::newRow("a record after an answer")
        << false << QByteArrayList{promos(false) + record(false, close)} << 0
        << QList<int>{200, 200} << 1 << QByteArray();
    QTest::newRow("an unknown path, then a record")
        << false
        << QByteArrayList{request("GET", "/nada.php", "Host: 127.0.0.1:%P\r\n") + record(false)}
        << 0 << QList<int>{404} << 0 << QByteArray();
    const QByteArray smuggled = record(false);
    QTest::newRow("refused Origin, a record in its body")
        << false
        << QByteArrayList{request("POST", "/quelvandesktop/php/subir_media.php",
                                  "Host: 127.0.0.1:%P\r\nOrigin: http://evil.example\r\n"
                                  "Content-Type: text/plain\r\nContent-Length: " +
                                      QByteArray::number(smuggled.size()) + "\r\n",
                                  smuggled)}
        << 0 << QList<int>{403} << 0 << QByteArray();
    const QByteArray broken = "--b\r\nContent-Disposition: form-data; name=\"value1\"\r\n6001";
    QTest::newRow("a malformed form, then a record")
        << false
        << QByteArrayList{request("POST", "/quelvandesktop/php/subir_media.php",
                                  "Host: 127.0.0.1:%P\r\nContent-Type: multipart/form-data; "
                                  "boundary=b\r\nContent-Length: " +
                                      QByteArray::number(broken.size()) + "\r\n",
                                  broken) +
                          record(false)}
        << 0 << QList<int>{400} << 0 << QByteArray();
}

void TestDemoService::connectionKeptOnlyAfterServedRequests() {
    QFETCH(bool, tls);
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, gapMs);
    QFETCH(QList<int>, statuses);
    QFETCH(int, stored);
    QFETCH(QByteArray, cutOff);

    const auto before = recordsToday("6001");
    QVERIFY2(before, m_problem.constData());

    Client client(tls, port(tls), m_authority);
    QVERIFY2(client.waitReady(), qPrintable(client.problems.join(QStringLiteral("; "))));
    const quint16 localPort = client.socket.localPort();
    qsizetype sent = 0;
    QTimer pace;
    pace.setInterval(gapMs);
    connect(&pace, &QTimer::timeout, &client, [&] {
        if (sent < pieces.size() && !client.closed)
            client.socket.write(ports(pieces.at(sent++)));
    });
    if (gapMs == 0) {
        client.socket.write(ports(pieces.join()));
    } else {
        client.socket.write(ports(pieces.at(sent++)));
        pace.start();
    }
    QVERIFY2(QTest::qWaitFor([&client] { return client.closed; }, kCutOffMs),
             client.received.left(600).constData());
    QCOMPARE(recordsToday("6001"), *before + stored);
    QCOMPARE(statusesOf(client.received), statuses);
    if (!cutOff.isEmpty()) {
        const QByteArray line = "connection from 127.0.0.1:" + QByteArray::number(localPort) +
                                " cut off: " + cutOff + '\n';
        QTRY_VERIFY2_WITH_TIMEOUT(m_service.output().contains(line),
                                  m_service.output().right(600).constData(), kAnswerMs);
    }
}

// A compressed body is refused before a byte of it is read, so a bomb costs the service
// nothing (it used to inflate 400 KB to 520 MiB).
void TestDemoService::compressedBombNotInflated() {
    const QByteArray bomb = gzipBomb(256 * 1024 * 1024);
    QVERIFY(bomb.size() < 1024 * 1024);
    const qint64 before = peakMemoryKiB(m_service.pid());
    QVERIFY(before > 0);

    const auto answer = exchange(false, request("POST", "/trabenu/php/ingresar.php",
                                                hostLine(false) +
                                                    "Content-Type: application/"
                                                    "x-www-form-urlencoded\r\n"
                                                    "Content-Encoding: gzip\r\nContent-Length: " +
                                                    QByteArray::number(bomb.size()) + "\r\n",
                                                bomb));
    QVERIFY2(answer, m_problem.constData());
    QCOMPARE(statusOf(*answer), 415);
    const qint64 after = peakMemoryKiB(m_service.pid());
    QVERIFY2(after - before < 32 * 1024,
             qPrintable(QStringLiteral("peak memory %1 KiB -> %2 KiB").arg(before).arg(after)));
}

// Clients that send a byte a second, at every step of a request and on both servers, are cut
// off when their request's deadline passes, and meanwhile leave workers for everyone else.
void TestDemoService::slowClientsCutOffOthersServed() {
    const auto cutLines = [this] { return m_service.output().count(" cut off: "); };
    const qsizetype cutBefore = cutLines();
    const QByteArray promos = "GET /php/mostrar_promos.php HTTP/1.1\r\n";
    const QByteArray signIn = "POST /trabenu/php/ingresar.php HTTP/1.1\r\n";

    std::vector<std::unique_ptr<SlowClient>> slow;
    auto add = [&](int count, bool tls, bool toTlsPort, const QByteArray& atOnce,
                   const QByteArray& trickle, char filler) {
        for (int i = 0; i < count; ++i)
            slow.push_back(std::make_unique<SlowClient>(tls, port(toTlsPort), m_authority, atOnce,
                                                        trickle, filler));
    };
    // Twelve on the plain server (more than its workers used to be): the request line, a
    // header, the body.
    add(4, false, false, {}, promos + hostLine(false), 'a');
    add(4, false, false, promos + hostLine(false), "X-Slow: ", 'a');
    add(4, false, false, signIn + hostLine(false) + formHeaders(QByteArray(1000, 'a')) + "\r\n",
        "correo=", 'a');
    // On the TLS server: a header, the body, and the handshake (a record announced, then its
    // bytes one by one).
    add(2, true, true, promos + hostLine(true), "X-Slow: ", 'a');
    add(2, true, true, signIn + hostLine(true) + formHeaders(QByteArray(1000, 'a')) + "\r\n",
        "correo=", 'a');
    add(2, false, true, QByteArray("\x16\x03\x01\x02\x00", 5), QByteArray("\x01", 1), '\0');
    // And one silent connection on each.
    add(1, false, false, {}, {}, 'a');
    add(1, false, true, {}, {}, 'a');

    for (const auto& client : slow)
        QVERIFY2(client->waitReady(), qPrintable(client->problems.join(QStringLiteral("; "))));
    QVERIFY2(QTest::qWaitFor(
                 [&slow] {
                     return std::all_of(slow.begin(), slow.end(), [](const auto& c) {
                         return c->silent() || c->sent >= 2 || c->closed;
                     });
                 },
                 kAnswerMs),
             "the slow clients did not get going");

    // Meanwhile an ordinary request is served on each server.
    for (const bool tls : {false, true}) {
        const auto answer = exchange(tls, request("GET", "/php/mostrar_promos.php", hostLine(tls)));
        QVERIFY2(answer, m_problem.constData());
        QCOMPARE(statusOf(*answer), 200);
    }
    for (const auto& client : slow)
        if (!client->silent())
            QVERIFY2(!client->closed, "a slow client was cut off before the ordinary requests");

    // Then each slow client is cut off, however steadily it sends.
    QVERIFY2(QTest::qWaitFor(
                 [&slow] {
                     return std::all_of(slow.begin(), slow.end(),
                                        [](const auto& c) { return c->closed; });
                 },
                 kCutOffMs),
             "a slow client is still connected");
    // Those whose request line was in are told why.
    for (std::size_t i = 4; i < 16; ++i)
        QVERIFY2(slow[i]->received.startsWith("HTTP/1.1 408 "), slow[i]->received.constData());
    // One log line for each that was cut off; the silent ones were only closed.
    QTRY_COMPARE_WITH_TIMEOUT(cutLines() - cutBefore, qsizetype(18), kAnswerMs);
}

// Forty connections that trickle a header a byte a second, more than a fixed pool of workers
// would hold, keep no ordinary request waiting: it is answered while every one of them is still
// open and sending.
void TestDemoService::slowConnectionsHoldNoRequestUp_data() {
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void TestDemoService::slowConnectionsHoldNoRequestUp() {
    QFETCH(bool, tls);
    const QByteArray promos = "GET /php/mostrar_promos.php HTTP/1.1\r\n";
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < 40; ++i)
        slow.push_back(std::make_unique<SlowClient>(tls, port(tls), m_authority,
                                                    promos + hostLine(tls), "X-Slow: ", 'a'));
    for (const auto& client : slow)
        QVERIFY2(client->waitReady(), qPrintable(client->problems.join(QStringLiteral("; "))));
    QVERIFY2(QTest::qWaitFor(
                 [&slow] {
                     return std::all_of(slow.begin(), slow.end(),
                                        [](const auto& c) { return c->sent >= 2 || c->closed; });
                 },
                 kAnswerMs),
             "the slow clients did not get going");

    const auto answer = exchange(tls, request("GET", "/php/mostrar_promos.php", hostLine(tls)));
    QVERIFY2(answer, m_problem.constData());
    QCOMPARE(statusOf(*answer), 200);
    // Answered before any slow connection's 10 s ran out: none of them has been cut off yet.
    for (const auto& client : slow)
        QVERIFY2(!client->closed && client->received.isEmpty(),
                 "the ordinary request waited for a slow connection to end");
}

// A flood of silent connections is answered with workers of their own and dropped once their
// 5 s have passed, and an ordinary request among them is answered. (It used to wait 5 s for
// each round of workers, some 35 s behind 200 connections, while the kernel held back whatever
// did not fit the library's queue of 5.)
void TestDemoService::idleConnectionFloodDrains() {
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 200; ++i)
        flood.push_back(std::make_unique<Client>(false, port(false), m_authority));
    for (const auto& client : flood)
        QVERIFY2(client->waitReady(), qPrintable(client->problems.join(QStringLiteral("; "))));

    const auto answer = exchange(false, request("GET", "/php/mostrar_promos.php", hostLine(false)));
    QVERIFY2(answer, m_problem.constData());
    QCOMPARE(statusOf(*answer), 200);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(flood.begin(), flood.end(), [](const auto& c) { return c->closed; }),
        kCutOffMs);
}

// Request paths and every other text from a client reach the log with control characters,
// DEL, bytes outside ASCII and the backslash written as \xNN.
void TestDemoService::logEscapesClientTexts_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("logged");

    const QByteArray notFound = "demo-service: http GET %1 404\n";
    auto path = [&](const char* name, const QByteArray& target, const QByteArray& shown) {
        QTest::newRow(name) << target << QByteArray() << QByteArray(notFound).replace("%1", shown);
    };
    path("line feed", "/a%0Ab", "/a\\x0Ab");
    path("a forged log line", "/a%0D%0Ademo-service:%20http%20GET%20/x%20200",
         "/a\\x0D\\x0Ademo-service: http GET /x 200");
    path("terminal escape sequences", "/a%1B%5B2J%1B%5B31mred", "/a\\x1B[2J\\x1B[31mred");
    path("raw escape and bell", "/a\x1B]0;title\x07", "/a\\x1B]0;title\\x07");
    path("delete", "/a%7F", "/a\\x7F");
    path("C1 control in UTF-8", "/a%C2%9B31m", "/a\\xC2\\x9B31m");
    path("C1 control as a raw byte",
         "/a\x9B"
         "31m",
         "/a\\x9B31m");
    path("backslash", "/a%5Cx0A", "/a\\x5Cx0A");
    QTest::newRow("refused Host") << QByteArray("/php/mostrar_promos.php")
                                  << QByteArray("Host: evil\x1B[31m\x7F.example\r\n")
                                  << QByteArray(
                                         "demo-service: http GET /php/mostrar_promos.php 421 "
                                         "(Host: evil\\x1B[31m\\x7F.example)\n");
    QTest::newRow("refused Origin")
        << QByteArray("/php/mostrar_promos.php")
        << QByteArray("Host: 127.0.0.1:%P\r\nOrigin: http://evil\x1B[0m\r.example\r\n")
        << QByteArray("demo-service: http GET /php/mostrar_promos.php 403 "
                      "(Origin: http://evil\\x1B[0m\\x0D.example)\n");
}

void TestDemoService::logEscapesClientTexts() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, logged);

    const auto answer = exchange(
        false, request("GET", target, headers.isEmpty() ? hostLine(false) : ports(headers)));
    QVERIFY2(answer, m_problem.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(m_service.output().contains(logged),
                              m_service.output().right(600).constData(), kAnswerMs);
    QVERIFY2(printableLines(m_service.output()), m_service.output().right(600).constData());
}

// --host takes a loopback address, read as an address: no name, no prefix.
void TestDemoService::hostOptionIsALoopbackAddress_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("listening"); // what the started line shows; empty: refused

    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << QByteArray("http://127.0.0.1:");
    QTest::newRow("127.0.0.2") << QStringLiteral("127.0.0.2") << QByteArray("http://127.0.0.2:");
    QTest::newRow("::1") << QStringLiteral("::1") << QByteArray("http://[::1]:");
    QTest::newRow("::1 written out")
        << QStringLiteral("0:0:0:0:0:0:0:1") << QByteArray("http://[::1]:");
    for (const char* refused : {"localhost", "127.0.0.1.evil.example", "127.evil", "127.", "127.1",
                                "0177.0.0.1", " 127.0.0.1", "127.0.0.1 ", "0.0.0.0", "192.168.1.10",
                                "::", "::ffff:127.0.0.1", "::1%lo", ""})
        QTest::addRow("refused \"%s\"", refused) << QString::fromLatin1(refused) << QByteArray();
}

void TestDemoService::hostOptionIsALoopbackAddress() {
    QFETCH(QString, host);
    QFETCH(QByteArray, listening);

    if (listening.contains("[::1]")) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
            QSKIP("this machine has no IPv6 loopback interface");
    }
    // A state folder of its own, with the certificates already made.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* file : {"ca.pem", "ca.key", "server.pem", "server.key"})
        QVERIFY(
            QFile::copy(m_state + '/' + QLatin1String(file), dir.filePath(QLatin1String(file))));

    DemoService service;
    const QHostAddress address(host);
    service.start(dir.path(), {QStringLiteral("--host"), host},
                  listening.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : address);
    if (listening.isEmpty()) {
        QVERIFY2(service.finished(kAnswerMs), service.describe().constData());
        QCOMPARE(service.exitCode(), 2);
        QVERIFY2(service.describe().contains("--host must be a loopback address"),
                 service.describe().constData());
    } else {
        QVERIFY2(service.listening(kStartMs), service.describe().constData());
        QVERIFY2(service.output().contains(listening), service.describe().constData());
        service.stop();
        QCOMPARE(service.exitCode(), 0);
    }
}

QTEST_GUILESS_MAIN(TestDemoService)
#include "tst_demo_service.moc"
