// One app per user session: a second start finds the first one's lock, knocks on its socket and
// ends, and the first is asked to come to the front; what a killed process leaves behind never
// blocks the next start.

#include "host/single_instance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QString kName = QStringLiteral("app");

// A socket file as a killed process leaves it: bound once, never removed.
void leaveSocketFile(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    QVERIFY(size_t(bytes.size()) < sizeof address.sun_path);
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(socket >= 0);
    QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(socket);
    QVERIFY(QFile::exists(path));
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void aSecondStartHandsOverToTheFirst_data();
    void aSecondStartHandsOverToTheFirst();
    void theFirstsEndLetsTheNextStartBeFirst();
    void withoutItsFolderTheAppRunsUnguarded();
};

// What a killed process leaves behind (its socket file, its lock file) changes nothing.
void TestSingleInstance::aSecondStartHandsOverToTheFirst_data() {
    QTest::addColumn<bool>("socketFile");
    QTest::addColumn<bool>("lockFile");
    QTest::newRow("a clean folder") << false << false;
    QTest::newRow("a socket file left") << true << false;
    QTest::newRow("a lock file left") << false << true;
    QTest::newRow("both left") << true << true;
}

void TestSingleInstance::aSecondStartHandsOverToTheFirst() {
    QFETCH(bool, socketFile);
    QFETCH(bool, lockFile);
    QTemporaryDir folder;
    if (socketFile)
        leaveSocketFile(folder.filePath(kName + QStringLiteral(".socket")));
    if (lockFile) {
        QFile lock(folder.filePath(kName + QStringLiteral(".lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }
    SingleInstance first(folder.path(), kName);
    QCOMPARE(first.role(), SingleInstance::Role::First);
    QCOMPARE(first.problem(), QString());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder.path(), kName);
    QCOMPARE(second.role(), SingleInstance::Role::Second);
    QVERIFY(second.handedOver());
    QVERIFY(activations.wait(5000));
    // A third start while the first runs knocks again.
    SingleInstance third(folder.path(), kName);
    QCOMPARE(third.role(), SingleInstance::Role::Second);
    QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 2, 5000);
}

void TestSingleInstance::theFirstsEndLetsTheNextStartBeFirst() {
    QTemporaryDir folder;
    const QString socket = folder.filePath(kName + QStringLiteral(".socket"));
    {
        SingleInstance first(folder.path(), kName);
        QCOMPARE(first.role(), SingleInstance::Role::First);
        QVERIFY(QFile::exists(socket));
    }
    QVERIFY(!QFile::exists(socket));
    SingleInstance next(folder.path(), kName);
    QCOMPARE(next.role(), SingleInstance::Role::First);
}

void TestSingleInstance::withoutItsFolderTheAppRunsUnguarded() {
    QTemporaryDir folder;
    SingleInstance instance(folder.filePath(QStringLiteral("missing")), kName);
    QCOMPARE(instance.role(), SingleInstance::Role::Alone);
    QVERIFY(instance.problem().contains(QStringLiteral("missing")));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
