// The service settings: the build's defaults, then the site file, then the environment, where
// a value that cannot be used keeps the one before it with one console line; the site file's
// own problems; the plain-HTTP switch; and the files that decide whom the app trusts (the
// extra authority, the site file), which must be the user's or root's, not writable by others,
// not a link, in folders that nobody else can change.

#include "core/console.h"
#include "core/service_config.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The build's defaults, as CMake gave them to the app.
const QString kBuiltInHost = QStringLiteral(QUELVAN_TEST_DEFAULT_HOST);
const QString kBuiltInHttpPort = QStringLiteral(QUELVAN_TEST_DEFAULT_HTTP_PORT);
const QString kBuiltInHttpsPort = QStringLiteral(QUELVAN_TEST_DEFAULT_HTTPS_PORT);
const QString kBuiltInCaFile = QStringLiteral(QUELVAN_TEST_DEFAULT_CA_FILE);
const QString kBuiltInPlainHttp = QStringLiteral(QUELVAN_TEST_DEFAULT_PLAIN_HTTP); // on, off

const QByteArray kPem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

// Sets the process's umask for its lifetime.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_old;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A setting as a text, for the table: a port's number or empty, "on"/"off", the CA file.
QString fieldText(const ServiceConfig& config, const QString& key) {
    if (key == QLatin1String("host"))
        return config.host;
    if (key == QLatin1String("http_port"))
        return config.httpPort ? QString::number(*config.httpPort) : QString();
    if (key == QLatin1String("https_port"))
        return config.httpsPort ? QString::number(*config.httpsPort) : QString();
    if (key == QLatin1String("plain_http"))
        return config.plainHttp ? QStringLiteral("on") : QStringLiteral("off");
    return config.caFile;
}

// An environment of NAME=value texts.
QProcessEnvironment environmentOf(const QStringList& variables) {
    QProcessEnvironment environment;
    for (const QString& each : variables)
        environment.insert(each.section(QLatin1Char('='), 0, 0), each.section(QLatin1Char('='), 1));
    return environment;
}

QString variableOf(const QString& key) {
    return QStringLiteral("QUELVAN_SERVICE_") + key.toUpper();
}
} // namespace

class TestServiceConfig : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void configurationOrder_data();
    void configurationOrder();
    void aLineQuotesTheValueAsGiven();
    void plainHttpWords_data();
    void plainHttpWords();
    void siteFileProblems_data();
    void siteFileProblems();
    void whichSiteFile();
    void theGeneratedSiteFileHoldsTheBuildDefaults();
    void authorityFile_data();
    void authorityFile();
    void theSiteFileLocksItsValues_data();
    void theSiteFileLocksItsValues();
    void aLockingInstalledFileIsReadWhateverTheEnvironmentNames_data();
    void aLockingInstalledFileIsReadWhateverTheEnvironmentNames();
    void theProxyKeys_data();
    void theProxyKeys();
    void theProxyPasswordIsMaskedHoweverTheAddressWritesIt_data();
    void theProxyPasswordIsMaskedHoweverTheAddressWritesIt();

private:
    // Writes a site file of its own (QSettings keeps what it read of a path) and returns it.
    QString siteFile(const QByteArray& contents);
    // Replaces the table's placeholders for files by their paths.
    QString resolve(QString text) const;
    ServiceConfig load(const QString& site, const QProcessEnvironment& environment);

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_files = 0;
    std::unique_ptr<Console> m_console;
    QStringList m_lines;
};

void TestServiceConfig::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Two authority files to choose from, one that others may change, and one without a
    // certificate.
    for (const char* name : {"a.pem", "b.pem", "writable.pem", "nothing.pem"}) {
        const QString path = m_dir->filePath(QLatin1String(name));
        QVERIFY(writeFile(path, qstrcmp(name, "nothing.pem") ? kPem + name : QByteArray("x")));
        QVERIFY(setMode(path, qstrcmp(name, "writable.pem") ? 0644 : 0666));
    }
    m_console = std::make_unique<Console>(nullptr);
    m_lines.clear();
    connect(m_console.get(), &Console::lineWritten, this,
            [this](const QString& line) { m_lines << line; });
}

void TestServiceConfig::cleanup() {
    m_console.reset();
    m_dir.reset();
}

QString TestServiceConfig::siteFile(const QByteArray& contents) {
    const QString path = m_dir->filePath(QStringLiteral("service-%1.conf").arg(++m_files));
    if (!writeFile(path, contents) || !setMode(path, 0644))
        return QString();
    return path;
}

QString TestServiceConfig::resolve(QString text) const {
    for (const char* name : {"a.pem", "b.pem", "writable.pem", "nothing.pem", "missing.pem"})
        text.replace(QLatin1Char('%') + QLatin1String(name), m_dir->filePath(QLatin1String(name)));
    return text;
}

ServiceConfig TestServiceConfig::load(const QString& site, const QProcessEnvironment& environment) {
    m_lines.clear();
    return ServiceConfig::load(site, environment, *m_console);
}

// Each setting through the same shapes: nothing given, the file, the environment, both, and an
// unusable value in each place. An unusable value keeps the one before it: the file's keeps
// the default, the environment's keeps the file's.
void TestServiceConfig::configurationOrder_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("inFile");        // null: not in the file
    QTest::addColumn<QString>("inEnvironment"); // null: not set
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("lineOrigins"); // "file" or "environment", in order

    struct Values {
        const char* key;
        QString builtIn;
        QString fileValue;
        QString environmentValue;
        QString unusable;
    };
    const Values settings[] = {
        {"host", kBuiltInHost, "servicio.empresa.mx", "10.1.2.3", "http://servicio.empresa.mx"},
        {"host", kBuiltInHost, "[::1]", "servicio-2.empresa.mx", "servicio empresa"},
        {"host", kBuiltInHost, "a.b", "c.d", "servicio.mx:8443"},
        {"host", kBuiltInHost, "[fe80::1:A]", "a-b.mx", "[::1"},
        {"host", kBuiltInHost, "[::ffff:10.0.0.1]", "A9.MX", "[]"},
        {"host", kBuiltInHost, "x", "1.2.3.4", "servicio.empresá.mx"},
        {"http_port", kBuiltInHttpPort, "8080", "8081", "0"},
        {"http_port", kBuiltInHttpPort, "1", "65535", "65536"},
        {"https_port", kBuiltInHttpsPort, "8443", "9443", "+443"},
        {"https_port", kBuiltInHttpsPort, "443", "4430", "44 3"},
        {"plain_http", kBuiltInPlainHttp, "on", "off", "quizá"},
        {"ca_file", kBuiltInCaFile, "%a.pem", "%b.pem", "%writable.pem"},
        {"ca_file", kBuiltInCaFile, "%a.pem", "%b.pem", "%missing.pem"},
        {"ca_file", kBuiltInCaFile, "%b.pem", "%a.pem", "%nothing.pem"},
    };
    const QString none;
    const QStringList file{QStringLiteral("file")};
    const QStringList environment{QStringLiteral("environment")};
    for (const Values& s : settings) {
        // The switch's words are given as the file would hold them.
        auto word = [&s](const QString& value) {
            if (qstrcmp(s.key, "plain_http"))
                return value;
            return value == QLatin1String("on")    ? QStringLiteral("yes")
                   : value == QLatin1String("off") ? QStringLiteral("0")
                                                   : value;
        };
        const QString key = QLatin1String(s.key);
        auto row = [&](const char* shape) {
            return &QTest::addRow("%s %s: %s", s.key, qPrintable(s.unusable), shape);
        };
        *row("nothing given") << key << none << none << s.builtIn << QStringList();
        *row("the file") << key << word(s.fileValue) << none << s.fileValue << QStringList();
        *row("the environment") << key << none << word(s.environmentValue) << s.environmentValue
                                << QStringList();
        *row("the environment over the file")
            << key << word(s.fileValue) << word(s.environmentValue) << s.environmentValue
            << QStringList();
        *row("unusable in the file") << key << s.unusable << none << s.builtIn << file;
        *row("unusable in the environment, the file's stays")
            << key << word(s.fileValue) << s.unusable << s.fileValue << environment;
        *row("unusable in the environment, no file")
            << key << none << s.unusable << s.builtIn << environment;
        *row("unusable in both") << key << s.unusable << s.unusable << s.builtIn
                                 << file + environment;
    }
    // Ports: leading zeros are the same number; empty is the scheme's own port.
    QTest::newRow("https_port: leading zeros") << "https_port"
                                               << "08443" << QString() << "8443" << QStringList();
    QTest::newRow("https_port: empty in the environment is 443") << "https_port"
                                                                 << "8443"
                                                                 << ""
                                                                 << "" << QStringList();
    QTest::newRow("ca_file: empty in the environment is none") << "ca_file"
                                                               << "%a.pem"
                                                               << ""
                                                               << "" << QStringList();
    QTest::newRow("host: empty is unusable") << "host"
                                             << "" << none << kBuiltInHost << file;
}

void TestServiceConfig::configurationOrder() {
    QFETCH(QString, key);
    QFETCH(QString, inFile);
    QFETCH(QString, inEnvironment);
    QFETCH(QString, expected);
    QFETCH(QStringList, lineOrigins);
    inFile = resolve(inFile);
    inEnvironment = resolve(inEnvironment);
    expected = resolve(expected);

    QByteArray contents = "[service]\n";
    if (!inFile.isNull())
        contents += key.toUtf8() + " = \"" + inFile.toUtf8() + "\"\n";
    const QString site = siteFile(contents);
    QProcessEnvironment environment;
    if (!inEnvironment.isNull())
        environment.insert(variableOf(key), inEnvironment);

    const ServiceConfig config = load(site, environment);
    QCOMPARE(fieldText(config, key), expected);
    if (key == QLatin1String("ca_file")) {
        QFile file(expected);
        QCOMPARE(config.extraCertificates, expected.isEmpty() || !file.open(QIODevice::ReadOnly)
                                               ? QByteArray()
                                               : file.readAll());
    }
    // One line for each unusable value, naming where it came from and saying what stays.
    QCOMPARE(m_lines.size(), lineOrigins.size());
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        QVERIFY2(line.startsWith(QLatin1String("Servicio: ")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
        const QString origin = lineOrigins[i] == QLatin1String("file") ? site : variableOf(key);
        QVERIFY2(line.contains(QLatin1Char('(') + origin + QLatin1Char(')')), qPrintable(line));
    }
}

// A value with what looks like placeholders reaches the line as it was given.
void TestServiceConfig::aLineQuotesTheValueAsGiven() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUELVAN_SERVICE_HTTPS_PORT"), QStringLiteral("%1 %2"));
    const ServiceConfig config = load(siteFile("[service]\nhttps_port = 8443\n"), environment);
    QCOMPARE(config.httpsPort, std::optional<quint16>(8443));
    QCOMPARE(m_lines, QStringList{QStringLiteral("Servicio: el puerto HTTPS \"%1 %2\" "
                                                 "(QUELVAN_SERVICE_HTTPS_PORT) no es válido; se "
                                                 "usa el 8443")});
}

// The words of the plain-HTTP switch in the environment, over a file that turns it on.
void TestServiceConfig::plainHttpWords_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected"); // "on", "off", or "kept" with a line
    for (const char* on : {"1", "true", "yes", "TRUE", "Yes", " yes "})
        QTest::addRow("on: '%s'", on) << on << "on";
    for (const char* off : {"0", "false", "no", "NO", "False"})
        QTest::addRow("off: '%s'", off) << off << "off";
    for (const char* unusable : {"", "2", "on", "off", "si", "y", "ye s", "1 0", "00"})
        QTest::addRow("unusable: '%s'", unusable) << unusable << "kept";
}

void TestServiceConfig::plainHttpWords() {
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUELVAN_SERVICE_PLAIN_HTTP"), word);
    const ServiceConfig config = load(siteFile("[service]\nplain_http = true\n"), environment);
    QCOMPARE(config.plainHttp, expected != QLatin1String("off"));
    QCOMPARE(m_lines.size(), expected == QLatin1String("kept") ? 1 : 0);
    if (!m_lines.isEmpty())
        QVERIFY2(m_lines.first().contains(QLatin1String("sigue activado")),
                 qPrintable(m_lines.first()));
}

// A missing site file is normal; one that cannot be read or used is left out whole with one
// line; one with keys it does not know is used, and the line names them.
void TestServiceConfig::siteFileProblems_data() {
    QTest::addColumn<QString>("kind"); // "missing", "folder", "large", "writable" or "text"
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("line"); // what the one line says; empty: no line

    const QString used = QStringLiteral("a.mx");
    QTest::newRow("missing") << "missing" << QByteArray() << kBuiltInHost << QString();
    QTest::newRow("empty") << "text" << QByteArray() << kBuiltInHost << QString();
    QTest::newRow("a folder at its path")
        << "folder" << QByteArray() << kBuiltInHost << "no es un archivo normal";
    QTest::newRow("over 64 KiB") << "large" << QByteArray() << kBuiltInHost << "ocupa más de";
    QTest::newRow("writable by others") << "writable" << QByteArray("[service]\nhost = a.mx\n")
                                        << kBuiltInHost << "otros usuarios pueden modificarlo";
    QTest::newRow("comments, quotes, blank lines, CRLF, a UTF-8 mark")
        << "text" << QByteArray("\xEF\xBB\xBF; Quelvan\r\n\r\n[service]\r\nhost = \"a.mx\"\r\n")
        << used << QString();
    QTest::newRow("not UTF-8") << "text" << QByteArray("[service]\nhost = a.mx\n\xff\xfe\n")
                               << kBuiltInHost << "no es un archivo INI válido";
    QTest::newRow("a NUL byte") << "text" << QByteArray("[service]\nhost = a.mx\n\0\n", 24)
                                << kBuiltInHost << "no es un archivo INI válido";
    QTest::newRow("a control character")
        << "text" << QByteArray("[service]\nhost = a.mx\n\x1b[2J\n") << kBuiltInHost
        << "no es un archivo INI válido";
    QTest::newRow("an unclosed group") << "text" << QByteArray("[service\nhost = a.mx\n")
                                       << kBuiltInHost << "no es un archivo INI válido";
    QTest::newRow("outside the group")
        << "text" << QByteArray("host = a.mx\n") << kBuiltInHost << "claves desconocidas (host)";
    QTest::newRow("another group") << "text" << QByteArray("[servicio]\nhost = a.mx\n")
                                   << kBuiltInHost << "claves desconocidas (servicio/host)";
    QTest::newRow("a misspelt key beside a good one")
        << "text" << QByteArray("[service]\nhost = a.mx\nhtps_port = 8443\n") << used
        << "claves desconocidas (service/htps_port)";
    QTest::newRow("a key in another case") << "text" << QByteArray("[service]\nHost = a.mx\n")
                                           << kBuiltInHost << "claves desconocidas (service/Host)";
    QTest::newRow("a '#' line is not a comment")
        << "text" << QByteArray("[service]\n# host = b.mx\nhost = a.mx\n") << used
        << "claves desconocidas (service/# host)";
}

void TestServiceConfig::siteFileProblems() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, host);
    QFETCH(QString, line);
    QString site = m_dir->filePath(QStringLiteral("service.conf"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(site));
    else if (kind == QLatin1String("large"))
        site = siteFile("[service]\nhost = a.mx\n; " + QByteArray(64 * 1024, 'x') + "\n");
    else if (kind == QLatin1String("writable"))
        QVERIFY(setMode(site = siteFile(contents), 0646));
    else if (kind == QLatin1String("text"))
        site = siteFile(contents);

    const ServiceConfig config = load(site, QProcessEnvironment());
    QCOMPARE(config.host, host);
    QCOMPARE(m_lines.size(), line.isEmpty() ? 0 : 1);
    if (!line.isEmpty()) {
        QVERIFY2(m_lines.first().contains(line), qPrintable(m_lines.first()));
        QVERIFY2(m_lines.first().contains(site), qPrintable(m_lines.first()));
    }
}

void TestServiceConfig::whichSiteFile() {
    QProcessEnvironment environment;
    QCOMPARE(ServiceConfig::siteFile(environment), QStringLiteral(QUELVAN_TEST_SITE_CONFIG_FILE));
    environment.insert(QStringLiteral("QUELVAN_SITE_CONFIG"), QStringLiteral("/srv/q.conf"));
    QCOMPARE(ServiceConfig::siteFile(environment), QStringLiteral("/srv/q.conf"));
    // Set and empty: no site file at all.
    environment.insert(QStringLiteral("QUELVAN_SITE_CONFIG"), QString());
    QCOMPARE(ServiceConfig::siteFile(environment), QString());
}

// The file that the package installs: every key, the build's values, nothing to complain of.
void TestServiceConfig::theGeneratedSiteFileHoldsTheBuildDefaults() {
    const ServiceConfig fromFile =
        load(QStringLiteral(QUELVAN_TEST_GENERATED_SITE_CONFIG), QProcessEnvironment());
    QVERIFY2(m_lines.isEmpty(), qPrintable(m_lines.join(QLatin1Char('\n'))));
    const ServiceConfig builtIn = load(QString(), QProcessEnvironment());
    QCOMPARE(fromFile.host, builtIn.host);
    QCOMPARE(fromFile.httpPort, builtIn.httpPort);
    QCOMPARE(fromFile.httpsPort, builtIn.httpsPort);
    QCOMPARE(fromFile.caFile, builtIn.caFile);
    QCOMPARE(fromFile.plainHttp, builtIn.plainHttp);

    QFile file(QStringLiteral(QUELVAN_TEST_GENERATED_SITE_CONFIG));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* key : {"host", "http_port", "https_port", "ca_file", "plain_http"})
        QVERIFY2(text.contains("\n" + QByteArray(key) + " = "), key);
}

// The extra authority, set through the environment, under the usual umask and under 000: the
// checks are made on the file and its folders as they are, whatever the process's mask.
void TestServiceConfig::authorityFile_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refusal"); // empty: trusted

    const QString othersWrite = QStringLiteral("otros usuarios pueden modificarlo");
    const QString folderWrite = QStringLiteral("otros usuarios pueden modificar la carpeta");
    for (const int mask : {022, 0}) {
        const QString loose = mask ? QString() : othersWrite;
        const QString looseFolder = mask ? QString() : folderWrite;
        auto row = [mask](const char* name) {
            return &QTest::addRow("umask %03o: %s", mask, name);
        };
        *row("a good file") << mask << "good" << QString();
        *row("as written") << mask << "as written" << loose;
        *row("writable by others") << mask << "mode 0646" << othersWrite;
        *row("writable by the group") << mask << "mode 0664" << othersWrite;
        *row("read-only, by the owner alone") << mask << "mode 0400" << QString();
        *row("a link to a good file") << mask << "link" << QStringLiteral("enlace simbólico");
        *row("in a folder others may write") << mask << "folder 0777" << folderWrite;
        *row("in a folder the group may write") << mask << "folder 0770" << folderWrite;
        *row("in a sticky folder others may write") << mask << "folder 01777" << QString();
        *row("in a folder as made") << mask << "folder as made" << looseFolder;
        *row("behind a link to a folder others may write")
            << mask << "linked folder 0777" << folderWrite;
        *row("a pipe") << mask << "pipe" << QStringLiteral("no es un archivo normal");
        *row("over 1 MiB") << mask << "large" << QStringLiteral("ocupa más de");
        *row("owned by another user")
            << mask << "other owner" << QStringLiteral("pertenece a otro usuario");
        *row("in a folder of another user")
            << mask << "other folder owner" << QStringLiteral("la carpeta");
        *row("behind another user's link to a good folder")
            << mask << "other link owner" << QStringLiteral("el enlace");
    }
}

void TestServiceConfig::authorityFile() {
    QFETCH(int, mask);
    QFETCH(QString, setup);
    QFETCH(QString, refusal);
    if (setup.startsWith(QLatin1String("other")) && ::getuid() != 0)
        QSKIP("giving a file to another user needs root");
    const UmaskScope umask(mode_t(mask & 0777));

    const QString base = m_dir->path();
    QString folder = base + QStringLiteral("/ca");
    QVERIFY(QDir().mkdir(folder));
    if (!setup.contains(QLatin1String("as made")))
        QVERIFY(setMode(folder, 0755));
    if (setup.startsWith(QLatin1String("folder 0"))) {
        bool ok = false;
        QVERIFY(setMode(folder, mode_t(setup.mid(7).toUInt(&ok, 8))));
        QVERIFY(ok);
    }
    QString path = folder + QStringLiteral("/ca.pem");
    if (setup == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
        QVERIFY(writeFile(
            path, setup == QLatin1String("large") ? kPem + QByteArray(1024 * 1024, 'x') : kPem));
        if (setup != QLatin1String("as written"))
            QVERIFY(setMode(path, setup.startsWith(QLatin1String("mode 0"))
                                      ? mode_t(setup.mid(5).toUInt(nullptr, 8))
                                      : 0644));
    }
    if (setup == QLatin1String("link")) {
        const QString link = folder + QStringLiteral("/link.pem");
        QVERIFY(QFile::link(path, link));
        path = link;
    }
    if (setup == QLatin1String("linked folder 0777")) {
        QVERIFY(setMode(folder, 0777));
        const QString link = base + QStringLiteral("/to-ca");
        QVERIFY(QFile::link(folder, link));
        path = link + QStringLiteral("/ca.pem");
    }
    if (setup == QLatin1String("other owner"))
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    if (setup == QLatin1String("other folder owner"))
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    if (setup == QLatin1String("other link owner")) {
        const QString link = base + QStringLiteral("/to-ca");
        QVERIFY(QFile::link(folder, link));
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        path = link + QStringLiteral("/ca.pem");
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUELVAN_SERVICE_CA_FILE"), path);
    const ServiceConfig config = load(QString(), environment);
    if (refusal.isEmpty()) {
        QVERIFY2(m_lines.isEmpty(), qPrintable(m_lines.join(QLatin1Char('\n'))));
        QCOMPARE(config.caFile, path);
        QCOMPARE(config.extraCertificates, kPem);
    } else {
        QCOMPARE(m_lines.size(), 1);
        QVERIFY2(m_lines.first().contains(refusal), qPrintable(m_lines.first()));
        QVERIFY2(m_lines.first().contains(QStringLiteral("no se usa ningún certificado")),
                 qPrintable(m_lines.first()));
        QVERIFY(config.caFile.isEmpty());
        QVERIFY(config.extraCertificates.isEmpty());
    }
}

// The site file's `lock` keeps the administrator's values: the environment's values for the
// keys it names (or for every key, "all") are ignored, with one line naming the variables.
void TestServiceConfig::theSiteFileLocksItsValues_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("httpsPort");
    QTest::addColumn<bool>("plainHttp");
    QTest::addColumn<QStringList>("lines"); // %site: the site file

    const QStringList all{QStringLiteral("QUELVAN_SERVICE_HOST=b.mx"),
                          QStringLiteral("QUELVAN_SERVICE_HTTPS_PORT=9443"),
                          QStringLiteral("QUELVAN_SERVICE_PLAIN_HTTP=true")};
    const QString ignored =
        QStringLiteral("Servicio: la configuración %site bloquea estos valores; se ignoran ");
    const QByteArray values = "[service]\nhost = a.mx\nhttps_port = 8443\n";
    QTest::newRow("one key locked")
        << values + "lock = host\n"
        << all << "a.mx" << 9443 << true
        << QStringList{ignored + QStringLiteral("QUELVAN_SERVICE_HOST")};
    QTest::newRow("a list of keys")
        << values + "lock = host, plain_http\n"
        << all << "a.mx" << 9443 << false
        << QStringList{ignored +
                       QStringLiteral("QUELVAN_SERVICE_HOST, QUELVAN_SERVICE_PLAIN_HTTP")};
    QTest::newRow("all") << values + "lock = all\n"
                         << all << "a.mx" << 8443 << false
                         << QStringList{ignored + QStringLiteral("QUELVAN_SERVICE_HOST, "
                                                                 "QUELVAN_SERVICE_HTTPS_PORT, "
                                                                 "QUELVAN_SERVICE_PLAIN_HTTP")};
    QTest::newRow("locked, nothing in the environment")
        << values + "lock = all\n"
        << QStringList() << "a.mx" << 8443 << false << QStringList();
    QTest::newRow("a key the file leaves to the build, locked")
        << values + "lock = plain_http\n"
        << all << "b.mx" << 9443 << false
        << QStringList{ignored + QStringLiteral("QUELVAN_SERVICE_PLAIN_HTTP")};
    QTest::newRow("an unknown name")
        << values + "lock = host, hots\n"
        << all << "a.mx" << 9443 << true
        << QStringList{QStringLiteral("Servicio: la configuración %site bloquea claves "
                                      "desconocidas (hots); se ignoran"),
                       ignored + QStringLiteral("QUELVAN_SERVICE_HOST")};
    QTest::newRow("outside [service]")
        << values + "[other]\nlock = all\n"
        << all << "b.mx" << 9443 << true
        << QStringList{QStringLiteral("Servicio: la configuración %site tiene claves "
                                      "desconocidas (other/lock); se ignoran")};
}

void TestServiceConfig::theSiteFileLocksItsValues() {
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, environment);
    QFETCH(QString, host);
    QFETCH(int, httpsPort);
    QFETCH(bool, plainHttp);
    QFETCH(QStringList, lines);
    const QString site = siteFile(contents);
    const ServiceConfig config = load(site, environmentOf(environment));
    QCOMPARE(config.host, host);
    QCOMPARE(config.httpsPort, std::optional<quint16>(quint16(httpsPort)));
    QCOMPARE(config.plainHttp, plainHttp);
    lines.replaceInStrings(QStringLiteral("%site"), site);
    QCOMPARE(m_lines, lines);
}

// An installed site file that locks anything is read even when QUELVAN_SITE_CONFIG names
// another: the environment cannot put a file of its own in the administrator's place.
void TestServiceConfig::aLockingInstalledFileIsReadWhateverTheEnvironmentNames_data() {
    QTest::addColumn<QByteArray>("installed");
    QTest::addColumn<bool>("named"); // QUELVAN_SITE_CONFIG names another file
    QTest::addColumn<bool>("keepsInstalled");

    QTest::newRow("locking, another named")
        << QByteArray("[service]\nlock = host\n") << true << true;
    QTest::newRow("not locking, another named")
        << QByteArray("[service]\nhost = a.mx\n") << true << false;
    QTest::newRow("locking, none named") << QByteArray("[service]\nlock = all\n") << false << true;
}

void TestServiceConfig::aLockingInstalledFileIsReadWhateverTheEnvironmentNames() {
    QFETCH(QByteArray, installed);
    QFETCH(bool, named);
    QFETCH(bool, keepsInstalled);
    const QString path = siteFile(installed);
    const QString other = siteFile("[service]\nhost = c.mx\n");
    QProcessEnvironment environment;
    if (named)
        environment.insert(QStringLiteral("QUELVAN_SITE_CONFIG"), other);
    m_lines.clear();
    QCOMPARE(ServiceConfig::chosenSiteFile(environment, path, *m_console),
             keepsInstalled ? path : other);
    const QStringList expected{QStringLiteral("Servicio: la configuración %1 bloquea valores; se "
                                              "ignora QUELVAN_SITE_CONFIG")
                                   .arg(path)};
    QCOMPARE(m_lines, named && keepsInstalled ? expected : QStringList());
}

// The site file's proxy and its exemptions, by the allow-list of their forms; a lock sets the
// environment's own variables aside, naming those that were set; a proxy's password reaches no
// console line.
void TestServiceConfig::theProxyKeys_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<bool>("locked");       // both keys
    QTest::addColumn<QStringList>("lines"); // %site: the site file

    const QStringList none;
    QTest::newRow("a proxy and its exemptions")
        << QByteArray("[service]\nproxy = http://proxy.oficina:3128\n"
                      "no_proxy = \".oficina.mx, 10.0.0.7, [::1]\"\n")
        << none << "http://proxy.oficina:3128"
        << ".oficina.mx, 10.0.0.7, [::1]" << false << none;
    QTest::newRow("without a scheme, with credentials")
        << QByteArray("[service]\nproxy = ana:secreta@proxy.oficina:3128\n") << none
        << "ana:secreta@proxy.oficina:3128"
        << "" << false << none;
    QTest::newRow("socks") << QByteArray("[service]\nproxy = socks5h://10.0.0.2:1080\n") << none
                           << "socks5h://10.0.0.2:1080"
                           << "" << false << none;
    QTest::newRow("locked, the environment's variables named")
        << QByteArray("[service]\nproxy = http://proxy.oficina:3128\nlock = proxy, no_proxy\n")
        << QStringList{"https_proxy=http://casa:8080", "NO_PROXY=*", "ALL_PROXY="}
        << "http://proxy.oficina:3128"
        << "" << true
        << QStringList{"Servicio: la configuración %site bloquea estos valores; se ignoran "
                       "https_proxy, NO_PROXY"};
    const QString unusable =
        QStringLiteral("Servicio: el proxy \"%1\" (%site) no es una dirección válida; no se usa "
                       "ninguno");
    QTest::newRow("another scheme")
        << QByteArray("[service]\nproxy = ftp://proxy:21\n") << none << ""
        << "" << false << QStringList{unusable.arg("ftp://proxy:21")};
    QTest::newRow("a path, and its password kept out of the line")
        << QByteArray("[service]\nproxy = http://ana:secreta@proxy:3128/pac\n") << none << ""
        << "" << false << QStringList{unusable.arg("http://proxy:3128/pac")};
    QTest::newRow("exemptions of other characters")
        << QByteArray("[service]\nno_proxy = \"a.mx|b.mx\"\n") << none << ""
        << "" << false
        << QStringList{"Servicio: la lista no_proxy \"a.mx|b.mx\" (%site) no es válida; sigue "
                       "\"\""};
}

void TestServiceConfig::theProxyKeys() {
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, environment);
    QFETCH(QString, proxy);
    QFETCH(QString, noProxy);
    QFETCH(bool, locked);
    QFETCH(QStringList, lines);
    const QString site = siteFile(contents);
    const ServiceConfig config = load(site, environmentOf(environment));
    QCOMPARE(config.proxies.proxy, proxy);
    QCOMPARE(config.proxies.noProxy, noProxy);
    QCOMPARE(config.proxies.proxyLocked, locked);
    QCOMPARE(config.proxies.noProxyLocked, locked);
    lines.replaceInStrings(QStringLiteral("%site"), site);
    QCOMPARE(m_lines, lines);
    // The console masks a proxy's password wherever a line would carry it.
    m_console->line(QStringLiteral("eco secreta"));
    QCOMPARE(m_lines.last(), contents.contains("secreta") ? QStringLiteral("eco •••")
                                                          : QStringLiteral("eco secreta"));
}

// The console masks the password that a proxy's address carries, even when the address does not
// read as one, and a password too short to mask alone is masked with its user; a short text
// alone is never masked (it would mask letters in every line).
void TestServiceConfig::theProxyPasswordIsMaskedHoweverTheAddressWritesIt_data() {
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QString>("shown");
    const QString unencoded = QStringLiteral("http://ana:p@ss@proxy:3128");
    QTest::newRow("an @ left unencoded")
        << unencoded << QStringLiteral("eco ana:p@ss y p@ss") << QStringLiteral("eco ••• y •••");
    QTest::newRow("an @ left unencoded, the letters before it stay")
        << unencoded << QStringLiteral("eco p y ana") << QStringLiteral("eco p y ana");
    QTest::newRow("an encoded @") << QStringLiteral("http://ana:p%40ss@proxy:3128")
                                  << QStringLiteral("eco p@ss") << QStringLiteral("eco •••");
    QTest::newRow("a short password, masked with its user")
        << QStringLiteral("http://ana:p@proxy:3128")
        << QStringLiteral("eco ana:p@proxy y el proxy p")
        << QStringLiteral("eco •••@proxy y el proxy p");
    QTest::newRow("a short password without a user")
        << QStringLiteral("http://:p@proxy:3128") << QStringLiteral("eco :p@ y p")
        << QStringLiteral("eco :p@ y p");
    QTest::newRow("a user without a password, unreadable")
        << QStringLiteral("http://anabel@pro xy:3128") << QStringLiteral("eco anabel")
        << QStringLiteral("eco anabel");
}

void TestServiceConfig::theProxyPasswordIsMaskedHoweverTheAddressWritesIt() {
    QFETCH(QString, proxy);
    QFETCH(QString, echo);
    QFETCH(QString, shown);
    load(siteFile("[service]\nproxy = " + proxy.toUtf8() + "\n"), environmentOf({}));
    m_console->line(echo);
    QCOMPARE(m_lines.last(), shown);
}

QTEST_GUILESS_MAIN(TestServiceConfig)
#include "tst_service_config.moc"
