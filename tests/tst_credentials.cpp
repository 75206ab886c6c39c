// The remembered password in the platform's secret store: the keychain adapter itself, the move
// of an old "password" key out of the settings file, and a whole sign-in on the real store.
// Needs a reachable secret service (the test command runs a throw-away keyring); without one
// every test is skipped with a message.

#include "app_harness.h"
#include "core/console.h"
#include "core/preference_keys.h"
#include "core/session.h"
#include "host/keychain_credential_store.h"
#include "host/settings_preference_store.h"
#include "login/home.h"
#include "login/remembered_password.h"
#include "test_http_server.h"
#include "ui/app_context.h"
#include "ui/dialog_overlay.h"
#include "ui/navigator.h"
#include "widget_lookup.h"

#include <memory>
#include <optional>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {
using ReadResult = CredentialStore::ReadResult;

// Waits for one answer of an asynchronous call.
template <typename T> struct Answer {
    std::optional<T> value;
    std::function<void(T)> callback() {
        return [this](T v) { value = std::move(v); };
    }
};
} // namespace

class TestCredentials : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A service name of its own per run, so that runs never see each other's items.
        service = QStringLiteral("QuelvanDesktopTest-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces);
        store = std::make_unique<KeychainCredentialStore>(service);
        Answer<ReadResult> probe;
        store->readSecret(QStringLiteral("probe"), this, probe.callback());
        QTRY_VERIFY_WITH_TIMEOUT(probe.value.has_value(), 30000);
        if (!probe.value->error.isEmpty())
            QSKIP(qPrintable(QStringLiteral("No secret service is reachable (%1); run the tests "
                                            "inside a D-Bus session with an unlocked keyring")
                                 .arg(probe.value->error)));
        // A service without an unlocked default keyring answers reads but cannot keep items.
        const QString written = write(QStringLiteral("probe"), QStringLiteral("x"));
        if (!written.isEmpty())
            QSKIP(qPrintable(
                QStringLiteral("The secret service cannot store items (%1); gnome-keyring "
                               "creates its default keyring only when --unlock is given a "
                               "non-empty password")
                    .arg(written)));
        QCOMPARE(remove(QStringLiteral("probe")), QString());
    }

    void cleanup() {
        for (const QString& account : {QStringLiteral("password"), QStringLiteral("other")}) {
            Answer<QString> gone;
            store->deleteSecret(account, this, gone.callback());
            QTRY_VERIFY_WITH_TIMEOUT(gone.value.has_value(), 20000);
        }
    }

    void defaultServiceName() {
        QCOMPARE(KeychainCredentialStore().service(), QStringLiteral("QuelvanDesktop"));
    }

    // Where QtKeychain keeps its items in the Secret Service the store reads the item over the
    // session bus itself; in a KDE session it reads through QtKeychain. Both find what
    // QtKeychain wrote.
    void writeReadDeleteRoundTrip_data() {
        QTest::addColumn<QByteArray>("desktop");
        QTest::newRow("read over the session bus") << QByteArray("GNOME");
        QTest::newRow("read through QtKeychain") << QByteArray("KDE");
    }

    void writeReadDeleteRoundTrip() {
        QFETCH(QByteArray, desktop);
        const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        const auto restore = qScopeGuard([before] {
            if (before.isNull())
                qunsetenv("XDG_CURRENT_DESKTOP");
            else
                qputenv("XDG_CURRENT_DESKTOP", before);
        });
        const QString secret = QStringLiteral("contraseña con ñ, € y 😀 & = +");
        QCOMPARE(write(QStringLiteral("password"), secret), QString());
        QCOMPARE(read(QStringLiteral("password")).value, std::optional<QString>(secret));
        // Another account is a separate item.
        QCOMPARE(read(QStringLiteral("other")).value, std::nullopt);

        QCOMPARE(write(QStringLiteral("password"), QStringLiteral("segunda")), QString());
        QCOMPARE(read(QStringLiteral("password")).value,
                 std::optional<QString>(QStringLiteral("segunda")));

        QCOMPARE(remove(QStringLiteral("password")), QString());
        const ReadResult after = read(QStringLiteral("password"));
        QCOMPARE(after.error, QString());
        QCOMPARE(after.value, std::nullopt);
        // Deleting an item that is not there succeeds.
        QCOMPARE(remove(QStringLiteral("password")), QString());
    }

    void answersNeverReachADestroyedContext() {
        auto* context = new QObject;
        bool called = false;
        store->readSecret(QStringLiteral("password"), context, [&](ReadResult) { called = true; });
        delete context;
        // A later call on a living context answers; the one of the destroyed context never ran.
        QCOMPARE(read(QStringLiteral("password")).value, std::nullopt);
        QVERIFY(!called);
    }

    // An old "password" key in the settings file moves into the credential store.
    void migration_data() {
        QTest::addColumn<std::optional<QString>>("oldKey");
        QTest::addColumn<std::optional<QString>>("item");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::addColumn<std::optional<QString>>("itemAfter");

        const auto text = [](const char* t) {
            return std::optional<QString>(QString::fromUtf8(t));
        };
        QTest::newRow("old key moves")
            << text("viejo ñ") << std::optional<QString>() << text("viejo ñ") << text("viejo ñ");
        QTest::newRow("empty key is dropped, nothing written")
            << text("") << std::optional<QString>() << std::optional<QString>()
            << std::optional<QString>();
        QTest::newRow("item wins over a stale key")
            << text("viejo") << text("nuevo") << text("nuevo") << text("nuevo");
        QTest::newRow("nothing anywhere") << std::optional<QString>() << std::optional<QString>()
                                          << std::optional<QString>() << std::optional<QString>();
    }

    void migration() {
        QFETCH(std::optional<QString>, oldKey);
        QFETCH(std::optional<QString>, item);
        QFETCH(std::optional<QString>, expected);
        QFETCH(std::optional<QString>, itemAfter);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        {
            SettingsPreferenceStore seed(file);
            seed.write(keys::correo, QStringLiteral("ana@example.com"));
            if (oldKey)
                seed.write(keys::password, *oldKey);
            QVERIFY(seed.flush());
        }
        if (item)
            QCOMPARE(write(QStringLiteral("password"), *item), QString());

        SettingsPreferenceStore prefs(file);
        Console console;
        SessionStore session(&prefs, console);
        Answer<remembered_password::Result> result;
        remembered_password::read(&session, store.get(), this, result.callback());
        QTRY_VERIFY_WITH_TIMEOUT(result.value.has_value(), 20000);
        QCOMPARE(result.value->error, QString());
        QCOMPARE(result.value->password, expected);

        QCOMPARE(read(QStringLiteral("password")).value, itemAfter);
        // The key is gone from the loaded store and from the file; the rest is untouched.
        QCOMPARE(prefs.read(keys::password), std::nullopt);
        SettingsPreferenceStore reopened(file);
        QCOMPARE(reopened.read(keys::password), std::nullopt);
        QCOMPARE(reopened.text(keys::correo), QStringLiteral("ana@example.com"));

        // A second reading finds the same password in the credential store alone.
        Answer<remembered_password::Result> again;
        SessionStore reopenedSession(&reopened, console);
        remembered_password::read(&reopenedSession, store.get(), this, again.callback());
        QTRY_VERIFY_WITH_TIMEOUT(again.value.has_value(), 20000);
        QCOMPARE(again.value->password, itemAfter);
        QCOMPARE(reopened.read(keys::password), std::nullopt);
    }

    // A whole sign-in on the real store: remember on keeps the item, remember off removes it,
    // and the password never reaches the settings file or the console.
    void signInKeepsThePasswordInTheKeychainOnly() {
        ServiceServer server;
        server.on(QStringLiteral("/trabenu/php/ingresar.php")).body =
            "1##77##033f75##18c2b2##ffffff##ffffff##imagenes/login.png##imagenes/logo.png##9##0##5";
        const QString password = QStringLiteral("Cl4ve-Secreta-ñ");

        KeychainCredentialStore keychain(service);
        AppHarness harness(AppHarness::Options{.start = false, .credentialStore = &keychain});
        harness.useServer(server);
        harness.app().start();

        for (const bool remember : {true, false}) {
            auto* home = qobject_cast<Home*>(harness.navigator().top());
            QVERIFY(home);
            QTRY_VERIFY_WITH_TIMEOUT(!home->loading(), 20000);
            childNamed<QCheckBox>(home, "rememberBox")->setChecked(remember);
            childNamed<QLineEdit>(home, "userField")->setText(QStringLiteral("ana"));
            childNamed<QLineEdit>(home, "passwordField")->setText(password);
            childNamed<QLineEdit>(home, "companyField")->setText(QStringLiteral("12"));
            const int before = int(server.requests().size());
            childNamed<QPushButton>(home, "signInButton")->click();
            QTRY_COMPARE(int(server.requests().size()), before + 1);
            // Mode "9" opens nothing: the login screen stays, its fields emptied.
            QTRY_VERIFY(childNamed<QLineEdit>(home, "userField")->text().isEmpty() &&
                        !harness.overlay().isShowing());
            QTRY_COMPARE_WITH_TIMEOUT(
                read(QStringLiteral("password")).value,
                remember ? std::optional<QString>(password) : std::optional<QString>(), 20000);
        }
        QVERIFY(!harness.settingsFileBytes().contains(password.toUtf8()));
        for (const QString& line : harness.consoleLines + harness.errorLines)
            QVERIFY2(!line.contains(password), qPrintable(line));
    }

private:
    ReadResult read(const QString& account) {
        Answer<ReadResult> answer;
        store->readSecret(account, this, answer.callback());
        if (!QTest::qWaitFor([&] { return answer.value.has_value(); }, 20000))
            return {std::nullopt, QStringLiteral("no answer")};
        return *answer.value;
    }
    QString write(const QString& account, const QString& secret) {
        Answer<QString> answer;
        store->writeSecret(account, secret, this, answer.callback());
        if (!QTest::qWaitFor([&] { return answer.value.has_value(); }, 20000))
            return QStringLiteral("no answer");
        return *answer.value;
    }
    QString remove(const QString& account) {
        Answer<QString> answer;
        store->deleteSecret(account, this, answer.callback());
        if (!QTest::qWaitFor([&] { return answer.value.has_value(); }, 20000))
            return QStringLiteral("no answer");
        return *answer.value;
    }

    QString service;
    std::unique_ptr<KeychainCredentialStore> store;
};

QTEST_MAIN(TestCredentials)
#include "tst_credentials.moc"
