// The extra authority, which decides whom the app trusts: the user's or root's, not writable
// by others, not a link, in folders that nobody else can change.

#include "core/console.h"
#include "core/service_config.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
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
} // namespace

class TestServiceConfig : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void authorityFile_data();
    void authorityFile();

private:
    // The settings with the authority file set through the environment.
    ServiceConfig load(const QString& caFile);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Console> m_console;
    QStringList m_lines;
};

void TestServiceConfig::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_console = std::make_unique<Console>(nullptr);
    m_lines.clear();
    connect(m_console.get(), &Console::lineWritten, this,
            [this](const QString& line) { m_lines << line; });
}

void TestServiceConfig::cleanup() {
    m_console.reset();
    m_dir.reset();
}

ServiceConfig TestServiceConfig::load(const QString& caFile) {
    m_lines.clear();
    qputenv("QUELVAN_SERVICE_CA_FILE", QFile::encodeName(caFile));
    const ServiceConfig config = ServiceConfig::fromEnvironment(*m_console);
    qunsetenv("QUELVAN_SERVICE_CA_FILE");
    return config;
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

    const ServiceConfig config = load(path);
    if (refusal.isEmpty()) {
        QVERIFY2(m_lines.isEmpty(), qPrintable(m_lines.join(QLatin1Char('\n'))));
        QCOMPARE(config.caFile, path);
        QCOMPARE(config.extraCertificates, kPem);
    } else {
        QCOMPARE(m_lines.size(), 1);
        QVERIFY2(m_lines.first().contains(refusal), qPrintable(m_lines.first()));
        QVERIFY(config.caFile.isEmpty());
        QVERIFY(config.extraCertificates.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestServiceConfig)
#include "tst_service_config.moc"
