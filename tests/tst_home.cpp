// The login screen on the app harness: reading the stored session, the form, signing in with
// what is stored, failures, and the remembered password in the credential store.

#include "app_harness.h"
#include "core/console.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "core/wire_format.h"
#include "login/home.h"
#include "login/layout_sucursales.h"
#include "mode_routes.h"
#include "test_http_server.h"
#include "ui/dialog_overlay.h"
#include "ui/image_view.h"
#include "ui/modal_barrier.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace std::chrono_literals;
using Keys = QList<QPair<QString, QString>>;

namespace {
// Runs the real application through a test harness, with a scripted local HTTP server as the
// service, and checks the login screen from the outside. A test seeds the stored settings and
// credentials, scripts the server's answer, starts the app and waits for the form. It then fills
// the fields and presses the sign-in button. The results are read from the navigator's stack, the
// console lines, the settings file and the credential store. The server, the optional locked store
// and the harness are shared members. They are renewed for each test row, and whatever the
// start-up reads has to be set before the app starts.
const QString kPath = QStringLiteral("/trabenu/php/ingresar.php");
// The "ú" makes the percent-encoded form differ from the typed text, so searches for each are
// separate checks. The plain ASCII start "Zq9" survives either encoding and can be searched for on
// its own.
const QString kPassword = QStringLiteral("Zq9-únic0-pass");

// A sign-in answer: the design of one company, then the mode, the several-branches flag and
// field 10.
QByteArray success(const QString& mode, const QString& several = QStringLiteral("0"),
                   const QString& field10 = QStringLiteral("15")) {
    // Fields are divided by "##", and a colour may bring its own "#": "77###102030##18c2b2" reads
    // as "77", "#102030" and "18c2b2". Counting from 0, the mode is field 8, the several-branches
    // flag field 9 and the last value field 10. The three values go into one arg() call, so a "%1"
    // inside one of them would not be replaced again.
    return QStringLiteral("1##77###102030##18c2b2###00ff00###ff0000##imagenes/login.png##"
                          "http://127.0.0.1:1/logo.png##%1##%2##%3")
        .arg(mode, several, field10)
        .toUtf8();
}

// A store whose read waits until the test answers it, as a locked keyring waits for its unlock
// prompt; writes and deletes succeed.
class LockedStore : public CredentialStore {
public:
    // Keeps the callback instead of calling it, so the reader stays waiting until unlock(). Only
    // the latest read is held, and the requested name is ignored because these tests ask for one
    // secret.
    void readSecret(const QString&, QObject* context,
                    std::function<void(ReadResult)> done) override {
        m_context = context;
        m_read = std::move(done);
    }
    void writeSecret(const QString&, const QString&, QObject* context,
                     std::function<void(QString)> done) override {
        // Answers from the event loop, not inside the call, as a real store would. The timer is
        // tied to the context object, so the callback is dropped if that object dies first. An
        // empty string means no error.
        QTimer::singleShot(0, context, [done] { done(QString()); });
    }
    void deleteSecret(const QString&, QObject* context,
                      std::function<void(QString)> done) override {
        QTimer::singleShot(0, context, [done] { done(QString()); });
    }
    // The keyring unlocked: the read answers with `value`, or fails with `error`.
    bool unlock(const QString& value, const QString& error = QString()) {
        // False tells the test that no read was waiting, or that the object which asked has been
        // destroyed; calling back then would reach into a dead screen.
        if (!m_context || !m_read)
            return false;
        // An error wins over the value: unlock("secreto", "cancelado") answers with no value and
        // the error "cancelado", while an empty error delivers "secreto".
        m_read(ReadResult{error.isEmpty() ? std::optional<QString>(value) : std::nullopt, error});
        return true;
    }

private:
    // The QPointer turns null when the asking object is destroyed, which is how unlock() notices
    // it.
    QPointer<QObject> m_context;
    std::function<void(ReadResult)> m_read;
};

// Collects the first argument of each recorded signal, in order. What the list holds depends on
// when the spy was made: one attached before the app starts also sees "/home", one attached after
// the form is ready sees only what follows.
QStringList stackRoutes(const QSignalSpy& spy) {
    QStringList routes;
    for (const QList<QVariant>& call : spy)
        routes << call.value(0).toString();
    return routes;
}
} // namespace

// Qt Test runs the private slots as tests and calls a slot's "_data" partner first to get its
// rows. init() and cleanup() run around each row, so no row sees the settings, requests or console
// lines of another.
class TestHome : public QObject {
    Q_OBJECT

private slots:
    // Only the server is made here. The harness takes its stored keys and store options when it is
    // constructed, so each test builds its own.
    void init() { server = std::make_unique<ServiceServer>(); }
    void cleanup() {
        // The harness goes first because the app in it may still use the other two: it was given a
        // plain pointer to the locked store and was directed to this server.
        harness.reset();
        lockedStore.reset();
        server.reset();
    }

    void firstStartShowsSpinnerThenDefaultForm() {
        start({});
        Home* home = homeScreen();
        QVERIFY(home);
        QVERIFY(home->loading()); // nothing read yet: only the spinner
        // The spy is attached before the event loop runs again. Reading starts with the app but
        // finishes later, so the signal cannot have been missed at this point.
        QSignalSpy shown(home, &Home::formShown);
        QVERIFY(shown.wait());
        QVERIFY(!home->loading());
        QVERIFY(childNamed<QLineEdit>(home, "userField")->isVisible());
        QCOMPARE(childNamed<QLineEdit>(home, "userField")->text(), QString());
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->text(), QString());
        QCOMPARE(childNamed<QLineEdit>(home, "companyField")->text(), QString());
        QVERIFY(childNamed<QCheckBox>(home, "rememberBox")->isChecked());
        QCOMPARE(childNamed<ImageView>(home, "loginImage")->source(),
                 QStringLiteral(":/assets/login.png"));
        QVERIFY(!childNamed<ImageView>(home, "loginImage")->image().isNull());
        // With no design stored the built-in colours apply: this page colour and this button
        // colour, both fully opaque.
        QCOMPARE(pageColour(home), QColor(0xFF033F75));
        QCOMPARE(buttonColour(home), QColor(0xFF18C2B2));
        // The whole list is compared, so any further console line during a first start would fail
        // here. Both values print as empty because nothing is stored.
        QCOMPARE(harness->consoleLines,
                 (QStringList{QStringLiteral("usuario: "), QStringLiteral("tipo_checador: ")}));
    }

    void formLayoutAndControls() {
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        QCOMPARE(childNamed<QLineEdit>(home, "userField")->placeholderText(),
                 QStringLiteral("Correo / No Empleado"));
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->placeholderText(),
                 QStringLiteral("Contraseña"));
        QCOMPARE(childNamed<QLineEdit>(home, "companyField")->placeholderText(),
                 QStringLiteral("Id de Empresa"));
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->echoMode(), QLineEdit::Password);
        QCOMPARE(childNamed<QCheckBox>(home, "rememberBox")->text(),
                 QStringLiteral("Recordar los datos del último usuario logueado"));
        QCOMPARE(childNamed<QPushButton>(home, "signInButton")->text(), QStringLiteral("Ingresar"));
        for (QLineEdit* field : {childNamed<QLineEdit>(home, "userField"),
                                 childNamed<QLineEdit>(home, "passwordField"),
                                 childNamed<QLineEdit>(home, "companyField")}) {
            QCOMPARE(field->actions().size(), 1); // the leading icon
            QCOMPARE(field->accessibleName(), field->placeholderText());
            // The multiplication comes first: 950 * 2 / 3 is 633 in integers, while 2 / 3 on its
            // own would be 0. In the same way the button is 475 wide and the image 316.
            QCOMPARE(field->width(), home->width() * 2 / 3);
            QCOMPARE(field->font().family(), QStringLiteral("rregular"));
            QCOMPARE(field->font().pixelSize(), 16);
        }
        QCOMPARE(childNamed<QPushButton>(home, "signInButton")->width(), home->width() / 2);
        QCOMPARE(childNamed<ImageView>(home, "loginImage")->width(), home->width() / 3);
        // In the app's 950-wide window the asset's pixels are the size it is drawn at: painting
        // it scales nothing.
        QCOMPARE(home->width(), 950);
        QCOMPARE(childNamed<ImageView>(home, "loginImage")->image().size(),
                 childNamed<ImageView>(home, "loginImage")->size());
        const int centre = home->width() / 2;
        for (QWidget* row :
             std::initializer_list<QWidget*>{childNamed<QLineEdit>(home, "userField"),
                                             childNamed<QPushButton>(home, "signInButton"),
                                             childNamed<ImageView>(home, "loginImage")}) {
            // A widget's own position is relative to its direct parent, so it is mapped into the
            // page before it is compared with the page's centre.
            const QRect r(row->mapTo(home, QPoint(0, 0)), row->size());
            // One pixel of slack covers integer rounding. A 475-wide button placed at x = 237 ends
            // at 711, and QRect gives its centre as 474, one less than 950 / 2.
            QVERIFY(qAbs(r.center().x() - centre) <= 1);
        }
        // The keyboard goes from the top field down to the button.
        const QList<QWidget*> order{
            childNamed<QLineEdit>(home, "userField"), childNamed<QLineEdit>(home, "passwordField"),
            childNamed<QLineEdit>(home, "companyField"), childNamed<QCheckBox>(home, "rememberBox"),
            childNamed<QPushButton>(home, "signInButton")};
        // Five controls give four neighbouring pairs. nextTabStop() skips widgets that Tab cannot
        // reach, so helper widgets between two controls do not break the order.
        for (int i = 0; i + 1 < order.size(); ++i)
            QCOMPARE(nextTabStop(order[i]), order[i + 1]);
    }

    void storedDesignIsDrawn() {
        // The answer has an empty body because only the request matters here; no picture has to be
        // decoded.
        server->on(QStringLiteral("/login.png")).body = QByteArray();
        start({{keys::cfondo, QStringLiteral("#102030")},
               {keys::cboton, QStringLiteral("ff0000")},
               {keys::imglogin, server->url(QStringLiteral("/login.png")).toString()}});
        Home* home = readyHome();
        QVERIFY(home);
        // Stored colours are accepted with or without the leading "#": "#102030" and "ff0000" both
        // become opaque colours.
        QCOMPARE(pageColour(home), QColor(0xFF102030));
        QCOMPARE(buttonColour(home), QColor(0xFFFF0000));
        QCOMPARE(childNamed<ImageView>(home, "loginImage")->source(),
                 server->url(QStringLiteral("/login.png")).toString());
        QTRY_COMPARE(server->requestsTo(QStringLiteral("/login.png")).size(), 1);
    }

    void storedSessionForwards_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("route");
        // Rows come from the app's own table of modes, so a mode added there is tested here
        // without a change to this file.
        for (const mode_routes::ModeRoute& mode : mode_routes::all)
            QTest::newRow(qPrintable(mode.code)) << mode.code << mode.route;
    }

    void storedSessionForwards() {
        QFETCH(QString, mode);
        QFETCH(QString, route);
        // The harness is built by hand instead of through start(), because the spy has to be
        // attached between construction and the app's start to record "/home" as the first route.
        harness = std::make_unique<AppHarness>(AppHarness::Options{
            .start = false,
            .storedKeys = {{keys::usuario, QStringLiteral("77")}, {keys::tipo_checador, mode}}});
        harness->useServer(*server);
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        harness->app().start();
        // The login screen is opened first and then replaced by the mode's route. A stored
        // employee together with a known mode is enough for that, with no form filled in.
        QTRY_COMPARE(stackRoutes(replaced), (QStringList{QStringLiteral("/home"), route}));
        QTRY_VERIFY(harness->consoleLines.contains(QStringLiteral("tipo_checador: ") + mode));
        QVERIFY(harness->consoleLines.contains(QStringLiteral("usuario: 77")));
        // No sign-in: what may reach the service is the registration screen's promotions query.
        for (const RecordedRequest& request : server->requests())
            QCOMPARE(request.pathWithoutQuery(), paths::promotions.toUtf8());
    }

    // A stored session never passes through the sign-in, and the remembered password is masked
    // all the same in whatever the registration screen's answers echo.
    void aStoredSessionMasksTheRememberedPassword() {
        harness = std::make_unique<AppHarness>(
            AppHarness::Options{.start = false,
                                .storedKeys = {{keys::usuario, QStringLiteral("77")},
                                               {keys::tipo_checador, QStringLiteral("4")}}});
        // Placed in the store before the app starts, so the password is there to be read although
        // no form will show it.
        harness->credentials.items.insert(QStringLiteral("password"), kPassword);
        harness->useServer(*server);
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        harness->app().start();
        QTRY_COMPARE(stackRoutes(replaced),
                     (QStringList{QStringLiteral("/home"), QStringLiteral("/sinnada")}));
        // The test plays the echoing service itself: it passes the password through both console
        // entries, the ordinary line and the unhandled error, then searches both lists.
        harness->context().console.line(QStringLiteral("Response body: eco ") + kPassword);
        harness->context().console.unhandled(QStringLiteral("eco ") + kPassword);
        for (const QString& line : harness->consoleLines + harness->errorLines)
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        // Finding the masked line shows that the text was printed with the password replaced; a
        // line that was simply dropped would also pass the search above.
        QVERIFY(harness->consoleLines.contains(QStringLiteral("Response body: eco •••")));
    }

    // No usable session: the form appears, filled with whatever is remembered.
    void noForwardShowsPrefilledForm_data() {
        QTest::addColumn<Keys>("stored");
        const Keys remembered{{keys::correo, QStringLiteral("ana@x.mx")},
                              {keys::idempresa, QStringLiteral("12")}};
        // Each row lacks one half of a session. Here the employee is present and the mode key is
        // missing; the next rows have an empty mode and the unknown mode "5". The last two have a
        // valid mode, but the employee is missing or empty. An empty value has to count the same
        // as an absent one.
        QTest::newRow("mode absent") << (remembered + Keys{{keys::usuario, QStringLiteral("77")}});
        QTest::newRow("mode empty") << (remembered + Keys{{keys::usuario, QStringLiteral("77")},
                                                          {keys::tipo_checador, QString()}});
        QTest::newRow("mode unknown")
            << (remembered + Keys{{keys::usuario, QStringLiteral("77")},
                                  {keys::tipo_checador, QStringLiteral("5")}});
        QTest::newRow("signed out")
            << (remembered + Keys{{keys::tipo_checador, QStringLiteral("1")}});
        QTest::newRow("empty usuario")
            << (remembered +
                Keys{{keys::usuario, QString()}, {keys::tipo_checador, QStringLiteral("1")}});
    }

    void noForwardShowsPrefilledForm() {
        QFETCH(Keys, stored);
        harness =
            std::make_unique<AppHarness>(AppHarness::Options{.start = false, .storedKeys = stored});
        harness->credentials.items.insert(QStringLiteral("password"), kPassword);
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        harness->app().start();
        Home* home = readyHome();
        QVERIFY(home);
        // Exactly one replacement, the opening of the login screen. A forward would have added a
        // second route.
        QCOMPARE(stackRoutes(replaced), QStringList{QStringLiteral("/home")});
        QCOMPARE(childNamed<QLineEdit>(home, "userField")->text(), QStringLiteral("ana@x.mx"));
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->text(), kPassword);
        QCOMPARE(childNamed<QLineEdit>(home, "companyField")->text(), QStringLiteral("12"));
        for (const QString& line : harness->consoleLines)
            QVERIFY(!line.contains(kPassword));
    }

    // A successful sign-in with a single branch: what is stored, then the registration route.
    void signInStoresSession_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("remember on") << true;
        QTest::newRow("remember off") << false;
    }

    void signInStoresSession() {
        QFETCH(bool, remember);
        server->on(kPath).body = success(QStringLiteral("2"));
        // An earlier branch name is stored so that its replacement by an empty text can be seen; a
        // sign-in that left the key alone would keep "Vieja".
        start({{keys::nsucursal, QStringLiteral("Vieja")}});
        // With "remember off" this older password has to be removed from the store. Without it,
        // that row could not tell a deletion from never having written anything.
        harness->credentials.items.insert(QStringLiteral("password"), QStringLiteral("anterior"));
        Home* home = readyHome();
        QVERIFY(home);
        // Attached after the form is ready, so "/home" is already past and the list below holds
        // just the forward.
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        childNamed<QCheckBox>(home, "rememberBox")->setChecked(remember);
        type(home, QStringLiteral("ana maria@x.mx"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();

        QTRY_COMPARE(stackRoutes(replaced), QStringList{QStringLiteral("/sinfoto")});
        const QList<RecordedRequest> requests = server->requestsTo(kPath);
        QCOMPARE(requests.size(), 1);
        // Form encoding turns the space into "+", "@" into "%40" and "ú" into its two UTF-8 bytes
        // "%C3%BA"; the hyphens stay as they are.
        QCOMPARE(requests[0].body, QByteArray("correo=ana+maria%40x.mx&pass=Zq9-%C3%BAnic0-pass"
                                              "&idemp=12"));

        const auto settings = harness->reopenedSettings();
        // With the option off the keys are still written, with an empty text. The comparison is
        // with an optional that holds an empty string, which is not equal to an absent key.
        QCOMPARE(settings->read(keys::correo),
                 std::optional<QString>(remember ? QStringLiteral("ana maria@x.mx") : QString()));
        QCOMPARE(settings->read(keys::idempresa),
                 std::optional<QString>(remember ? QStringLiteral("12") : QString()));
        QCOMPARE(harness->credentials.items.value(QStringLiteral("password")),
                 remember ? kPassword : QString());
        // value() gives an empty string both for a missing entry and for an empty one, so
        // contains() is needed to show that the entry itself is gone.
        QCOMPARE(harness->credentials.items.contains(QStringLiteral("password")), remember);
        const Keys expected{{keys::usuario, QStringLiteral("77")},
                            {keys::cfondo, QStringLiteral("#102030")},
                            {keys::cboton, QStringLiteral("18c2b2")},
                            {keys::ctxtboton, QStringLiteral("#00ff00")},
                            {keys::ciconos, QStringLiteral("#ff0000")},
                            {keys::imglogin, QStringLiteral("imagenes/login.png")},
                            {keys::imglogo, QStringLiteral("http://127.0.0.1:1/logo.png")},
                            {keys::tipo_checador, QStringLiteral("2")},
                            {keys::sucursal, QStringLiteral("15")},
                            {keys::nsucursal, QString()}};
        for (const auto& [key, value] : expected)
            QCOMPARE(settings->read(key), std::optional<QString>(value));
        // The password belongs in the credential store alone, so its settings key has to be
        // absent, not merely empty.
        QCOMPARE(settings->read(keys::password), std::nullopt);
        QVERIFY(!harness->settingsFileBytes().contains(kPassword.toUtf8()));
        // The settings file may escape the "ú", which the search for the full UTF-8 text would
        // miss. The ASCII start of the password is found whichever way the rest is written.
        QVERIFY(!harness->settingsFileBytes().contains("Zq9"));
    }

    // Every answer leaves the three fields empty and the remember option as it was.
    void everyAnswerEmptiesTheFields_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("dialogText"); // empty: no dialog
        // Field 0 decides. "1" means success; anything else is a failure, and the text before the
        // first "##" is the message, so "Empresa inactiva##3##x" shows "Empresa inactiva".
        QTest::newRow("failure without ##")
            << QByteArray("Contraseña incorrecta") << QStringLiteral("Contraseña incorrecta");
        QTest::newRow("failure with ##")
            << QByteArray("Empresa inactiva##3##x") << QStringLiteral("Empresa inactiva");
        QTest::newRow("empty answer") << QByteArray() << QString(); // field 0 "" is a failure
        // Starts as a success but has three fields where a full answer has eleven, so it gets a
        // message of its own and nothing of it is stored.
        QTest::newRow("incomplete success")
            << QByteArray("1##77###102030")
            << QStringLiteral("La respuesta del servicio está incompleta.");
        QTest::newRow("success, mode outside 1-4") << success(QStringLiteral("0")) << QString();
        QTest::newRow("success, branch list")
            << success(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("A**2**5---"))
            << QString();
    }

    void everyAnswerEmptiesTheFields() {
        QFETCH(QByteArray, body);
        QFETCH(QString, dialogText);
        // An empty answer still opens a dialog, one with an empty text. This flag tells that row
        // from the success rows, whose expected text is also empty but which open no dialog.
        const bool emptyAnswer = body.isEmpty();
        server->on(kPath).body = body;
        // The charset lets the "ñ" of the first row arrive correctly; without one the body is read
        // as ISO-8859-1 and the dialog text would not match.
        server->on(kPath).headers = {{"Content-Type", "text/html; charset=utf-8"}};
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        // The box starts checked, so it is cleared here: only then can a form that resets the
        // option be told from one that leaves it alone.
        childNamed<QCheckBox>(home, "rememberBox")->setChecked(false);
        type(home, QStringLiteral("ana"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_COMPARE(server->requestsTo(kPath).size(), 1);
        // Only the first field is waited for. The other fields, the option and the overlay must
        // already be in their final state at that moment, so they are checked at once.
        QTRY_VERIFY(childNamed<QLineEdit>(home, "userField")->text().isEmpty());
        QVERIFY(childNamed<QLineEdit>(home, "passwordField")->text().isEmpty());
        QVERIFY(childNamed<QLineEdit>(home, "companyField")->text().isEmpty());
        QVERIFY(!childNamed<QCheckBox>(home, "rememberBox")->isChecked());
        QVERIFY(!harness->overlay().isShowing());

        auto* dialog = qobject_cast<ModalDialog*>(harness->navigator().top());
        if (!dialogText.isEmpty() || emptyAnswer) {
            QVERIFY(dialog);
            QCOMPARE(dialog->title(), QStringLiteral("Quelvan Desktop"));
            QCOMPARE(dialog->text(), dialogText);
            QCOMPARE(dialog->button(0)->text(), QStringLiteral("Aceptar"));
            QVERIFY(dialog->button(1) == nullptr);
        } else {
            QVERIFY(!dialog);
        }
        // The fields empty when the answer arrives; an accepted sign-in is stored after the
        // credential store has answered, a refused one never (that is decided with the answer).
        const bool stored = body.startsWith("1##") && dialogText.isEmpty();
        // Waits just where something is to be stored; for the other rows there is no event to wait
        // for, and the absence of the keys is checked directly.
        if (stored)
            QTRY_VERIFY(harness->preferences->read(keys::usuario).has_value());
        const auto settings = harness->reopenedSettings();
        // Nothing of a failed or incomplete sign-in is stored.
        QCOMPARE(settings->read(keys::usuario).has_value(), stored);
        QCOMPARE(settings->read(keys::cfondo).has_value(), stored);
    }

    void failureDialogOnlyClosesWithAceptar() {
        // The "##" at the end leaves an empty second field; the dialog shows only the text before
        // it.
        server->on(kPath).body = "Usuario no encontrado##";
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        childNamed<QPushButton>(home, "signInButton")->click(); // empty fields are sent as they are
        QTRY_VERIFY(qobject_cast<ModalDialog*>(harness->navigator().top()));
        QCOMPARE(server->requestsTo(kPath).value(0).body, QByteArray("correo=&pass=&idemp="));
        auto* dialog = qobject_cast<ModalDialog*>(harness->navigator().top());
        QCOMPARE(dialog->text(), QStringLiteral("Usuario no encontrado"));

        // Neither a click on the barrier nor a back request closes it.
        auto* barrier = qobject_cast<ModalBarrier*>(dialog->parentWidget());
        QVERIFY(barrier);
        // A point near the barrier's corner, so the click meets the barrier and not the dialog on
        // it.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        harness->navigator().back();
        QCOMPARE(harness->navigator().top(), dialog);

        // "Aceptar" closes it and then dismisses the overlay's topmost item.
        harness->overlay().showLoading();
        dialog->button(0)->click();
        QCOMPARE(harness->navigator().top(), home);
        QVERIFY(!harness->overlay().isShowing());
    }

    void serviceFailuresShowTheSentinel_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");
        // Qt Test converts the plain literals to QString when they go into the row. A refused and
        // a dropped connection share one text; only a service that stays silent gets the timeout
        // text.
        QTest::newRow("unreachable") << "refused" << QStringLiteral("Http Connection Error");
        QTest::newRow("silent") << "silent" << QStringLiteral("Connection Timeout");
        QTest::newRow("dropped") << "dropped" << QStringLiteral("Http Connection Error");
    }

    void serviceFailuresShowTheSentinel() {
        QFETCH(QString, failure);
        QFETCH(QString, text);
        harness = std::make_unique<AppHarness>(AppHarness::Options{.start = false});
        harness->useServer(*server);
        // The failure is set up before the app starts. A refused port has no server behind it,
        // while the other two cases reach the server and differ in what it does with the
        // connection.
        if (failure == QLatin1String("refused"))
            harness->config.httpsPort = TestHttpServer::refusedPort();
        else if (failure == QLatin1String("silent"))
            server->on(kPath).mode = TestHttpServer::Response::NeverAnswer;
        else
            server->on(kPath).mode = TestHttpServer::Response::CloseImmediately;
        // Shortens the wait for the silent service, so its timeout falls well inside the few
        // seconds that QTRY_VERIFY allows.
        harness->app().context().client.setTimeout(300ms);
        harness->app().start();
        Home* home = readyHome();
        QVERIFY(home);
        childNamed<QPushButton>(home, "signInButton")->click();
        // Checked straight after the click, before any event is processed: the loading overlay
        // comes up within the click itself. By the time the dialog is on top it has to be gone
        // again.
        QVERIFY(harness->overlay().isShowing());
        QTRY_VERIFY(qobject_cast<ModalDialog*>(harness->navigator().top()));
        QCOMPARE(qobject_cast<ModalDialog*>(harness->navigator().top())->text(), text);
        QVERIFY(!harness->overlay().isShowing());
        QVERIFY(harness->consoleLines.contains(text));
        // The form, password included, reached the service at most once.
        QVERIFY(server->requestsTo(kPath).size() <= 1);
    }

    // A 3xx answer is the service's answer: its message is shown as any other, and the
    // address it names receives nothing, the password least of all.
    void aRedirectAnswerIsShown_data() {
        QTest::addColumn<int>("status");
        // The codes are tested one by one because HTTP treats them differently: 307 and 308 ask
        // the client to repeat the request with its body, which would carry the password to the
        // new address.
        for (int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }

    void aRedirectAnswerIsShown() {
        QFETCH(int, status);
        TestHttpServer elsewhere;
        // The second server answers any request with a valid success. If the redirect were
        // followed, the sign-in would go through, and the dialog, the request count and the stored
        // employee checked below would all differ.
        elsewhere.unscripted().body = success(QStringLiteral("1"));
        TestHttpServer::Response& response = server->on(kPath);
        response.status = status;
        response.reason = "Moved";
        response.headers = {{"Location", elsewhere.url(kPath).toEncoded()},
                            {"Content-Type", "text/html; charset=utf-8"}};
        response.body = "Usuario o contraseña incorrectos";
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        type(home, QStringLiteral("ana"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_VERIFY(qobject_cast<ModalDialog*>(harness->navigator().top()));
        QCOMPARE(qobject_cast<ModalDialog*>(harness->navigator().top())->text(),
                 QStringLiteral("Usuario o contraseña incorrectos"));
        QVERIFY(harness->consoleLines.contains(QStringLiteral("Response status: %1").arg(status)));
        QCOMPARE(server->requestsTo(kPath).size(), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
        QVERIFY(!harness->reopenedSettings()->read(keys::usuario).has_value());
    }

    void keysOnTheForm_data() {
        QTest::addColumn<QString>("focus"); // the object name of the focused control
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("signsIn");
        for (const char* field : {"userField", "passwordField", "companyField"}) {
            QTest::addRow("Enter in %s", field)
                << QString::fromLatin1(field) << int(Qt::Key_Return) << false;
            QTest::addRow("keypad Enter in %s", field)
                << QString::fromLatin1(field) << int(Qt::Key_Enter) << false;
        }
        // The button's rows expect a sign-in from Return, keypad Enter and Space alike. The two
        // Enter keys have different key codes, so each needs its own row.
        QTest::newRow("Enter on signInButton") << "signInButton" << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on signInButton")
            << "signInButton" << int(Qt::Key_Enter) << true;
        QTest::newRow("Space on signInButton") << "signInButton" << int(Qt::Key_Space) << true;
    }

    // Enter in a field of the form does not sign in; Enter or Space on "Ingresar" does.
    void keysOnTheForm() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, signsIn);
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        // Real key presses are used here instead of setText(), as typing is what this test is
        // about. The "&" in "p&ss" has to travel as "%26", or it would end the password field in
        // the form body.
        QTest::keyClicks(childNamed<QLineEdit>(home, "userField"), QStringLiteral("ana"));
        QTest::keyClicks(childNamed<QLineEdit>(home, "passwordField"), QStringLiteral("p&ss"));
        QTest::keyClicks(childNamed<QLineEdit>(home, "companyField"), QStringLiteral("100"));
        // Looked up as a plain QWidget because the rows name line edits as well as the button.
        auto* target = home->findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key(key));
        // The overlay appears within the key press when a sign-in starts, so its state right
        // afterwards tells whether the key triggered one, without waiting for the network.
        QCOMPARE(harness->overlay().isShowing(), signsIn);
        if (!signsIn) {
            // The form is untouched; "Ingresar" then sends the one and only sign-in.
            QCOMPARE(childNamed<QLineEdit>(home, "userField")->text(), QStringLiteral("ana"));
            QCOMPARE(childNamed<QLineEdit>(home, "companyField")->text(), QStringLiteral("100"));
            childNamed<QPushButton>(home, "signInButton")->click();
        }
        // One sign-in with what the form holds, exactly as "Ingresar" sends it.
        QTRY_COMPARE(server->requestsTo(kPath).size(), 1);
        QCOMPARE(server->requestsTo(kPath).first().body,
                 QByteArray("correo=ana&pass=p%26ss&idemp=100"));
        QTRY_VERIFY(!harness->overlay().isShowing());
        // Counted again once the answer has been handled, so that a second request set off by the
        // same key press would be noticed.
        QCOMPARE(server->requestsTo(kPath).size(), 1);
    }

    void clickOutsideTakesFocusAway() {
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        // A widget only gets the keyboard focus while its window is active, so the window is
        // activated and waited for first.
        harness->view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&harness->view));
        childNamed<QLineEdit>(home, "passwordField")->setFocus();
        QTRY_VERIFY(childNamed<QLineEdit>(home, "passwordField")->hasFocus());
        // An empty spot of the page, left of the fields.
        QWidget* form = childNamed<QLineEdit>(home, "userField")->parentWidget();
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(5, form->height() / 2));
        QVERIFY(!childNamed<QLineEdit>(home, "passwordField")->hasFocus());
        // Losing the focus is not enough: it must not have moved on to another text field either.
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    }

    void branchListOpensBranchScreen() {
        // With the flag at "1", field 10 is a list of branches instead of a single branch. Entries
        // end with "---" and their parts are divided by "**". For these two entries and the
        // closing "---" the test expects three branch buttons.
        server->on(kPath).body = success(QStringLiteral("4"), QStringLiteral("1"),
                                         QStringLiteral("Centro**3**8---Norte**2**9---"));
        // The mode and branch of an earlier session, without an employee: the form still appears,
        // and the old values can be told from new ones afterwards, "1" against the "4" in the
        // answer.
        start({{keys::tipo_checador, QStringLiteral("1")}, {keys::sucursal, QStringLiteral("4")}});
        Home* home = readyHome();
        QVERIFY(home);
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        type(home, QStringLiteral("ana"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_VERIFY(qobject_cast<Layout_Sucursales*>(harness->navigator().top()));
        // The branch screen lies on top of the login screen instead of replacing it, so the form
        // is still there to return to and no stackReplaced signal is sent.
        QCOMPARE(harness->navigator().kindAt(1), Navigator::Kind::FullScreenDialog);
        QCOMPARE(harness->navigator().at(0), home);
        auto* branches = qobject_cast<Layout_Sucursales*>(harness->navigator().top());
        QTRY_COMPARE(numberedChildren<QPushButton>(branches, "branch").size(), 3);

        // The session and design are stored; the earlier mode and branch stay until a choice.
        const auto settings = harness->reopenedSettings();
        QCOMPARE(settings->text(keys::usuario), QStringLiteral("77"));
        QCOMPARE(settings->text(keys::cfondo), QStringLiteral("#102030"));
        QCOMPARE(settings->text(keys::tipo_checador), QStringLiteral("1"));
        QCOMPARE(settings->text(keys::sucursal), QStringLiteral("4"));
        QVERIFY(replaced.isEmpty());

        // Closing it returns to the empty form.
        childNamed<TitleBar>(branches, "titleBar")->leadingButton()->click();
        QTRY_COMPARE(harness->navigator().top(), home);
        QVERIFY(childNamed<QLineEdit>(home, "userField")->text().isEmpty());
        QVERIFY(home->isVisible());
    }

    void anUnchosenBranchLeavesNoHalfSession_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"close mark", "Escape", "Alt+Left", "app ended"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    // Employee A (one branch) signed out earlier, leaving A's mode and branch; employee B signs
    // in with several branches and leaves the list without a choice. B's employee goes again, so
    // the next start shows the form instead of registering B at A's branch; the remembered
    // sign-in values and the design stay.
    void anUnchosenBranchLeavesNoHalfSession() {
        QFETCH(QString, how);
        server->on(kPath).body = success(QStringLiteral("4"), QStringLiteral("1"),
                                         QStringLiteral("Centro**3**8---Norte**2**9---"));
        // No employee is stored, so the start shows the form; the mode and branch left behind
        // would complete a session as soon as an employee was added.
        start({{keys::tipo_checador, QStringLiteral("2")},
               {keys::sucursal, QStringLiteral("4")},
               {keys::nsucursal, QStringLiteral("Matriz")}});
        Home* home = readyHome();
        QVERIFY(home);
        type(home, QStringLiteral("bruno"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_VERIFY(qobject_cast<Layout_Sucursales*>(harness->navigator().top()));
        auto* branches = qobject_cast<Layout_Sucursales*>(harness->navigator().top());
        QTRY_COMPARE(numberedChildren<QPushButton>(branches, "branch").size(), 3);
        // While the list is open the new employee is already stored. This makes the later absence
        // meaningful: the value was written and then removed.
        QCOMPARE(harness->reopenedSettings()->text(keys::usuario), QStringLiteral("77"));

        if (how == QLatin1String("close mark"))
            childNamed<TitleBar>(branches, "titleBar")->leadingButton()->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(branches, Qt::Key_Escape);
        else if (how == QLatin1String("Alt+Left"))
            QTest::keyClick(branches, Qt::Key_Left, Qt::AltModifier);
        // In the "app ended" row the list stays open and the app is restarted over it, so the
        // removal cannot depend on the branch screen being closed properly.
        if (how != QLatin1String("app ended"))
            QTRY_COMPARE(harness->navigator().top(), home);

        harness->restart().start();
        const auto settings = harness->reopenedSettings();
        // The employee key has to be absent, while the remembered name and the design from the
        // same sign-in are kept.
        QCOMPARE(settings->read(keys::usuario), std::nullopt);
        QCOMPARE(settings->text(keys::correo), QStringLiteral("bruno"));
        QCOMPARE(settings->text(keys::cfondo), QStringLiteral("#102030"));
        // Looked up again after the restart; the pointers taken before it belong to the earlier
        // run of the app.
        Home* next = readyHome();
        QVERIFY(next);
        QCOMPARE(harness->navigator().depth(), 1);
        QCOMPARE(childNamed<QLineEdit>(next, "userField")->text(), QStringLiteral("bruno"));
        // The newest line of this kind counts, since the list may also hold those of the first
        // start.
        QCOMPARE(harness->consoleLines.filter(QStringLiteral("usuario:")).last(),
                 QStringLiteral("usuario: "));
    }

    void oldPasswordKeyMovesToCredentialStore() {
        // The password sits in the settings, where it is found at the start. It has to fill the
        // form, move into the credential store and disappear from the settings in the same pass.
        start({{keys::password, QStringLiteral("viejo")}, {keys::correo, QStringLiteral("ana")}});
        Home* home = readyHome();
        QVERIFY(home);
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->text(), QStringLiteral("viejo"));
        QCOMPARE(harness->credentials.items.value(QStringLiteral("password")),
                 QStringLiteral("viejo"));
        QCOMPARE(harness->reopenedSettings()->read(keys::password), std::nullopt);
        // Searches the raw bytes of the file, which would also find the text left under another
        // key.
        QVERIFY(!harness->settingsFileBytes().contains("viejo"));
    }

    // No secret service: the sign-in still works, nothing is remembered, one console line says
    // so, and the settings file never receives the password.
    void credentialStoreUnreachable() {
        server->on(kPath).body = success(QStringLiteral("3"));
        harness = std::make_unique<AppHarness>(AppHarness::Options{
            .start = false, .storedKeys = {{keys::password, QStringLiteral("viejo")}}});
        harness->useServer(*server);
        // Set before the app starts, because the start already uses the store: it reads the
        // password and tries to move the old one there.
        harness->credentials.failWith = QStringLiteral("No hay servicio de secretos");
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        harness->app().start();
        Home* home = readyHome();
        QVERIFY(home);
        // The old text still serves once, but leaves the settings file at once.
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->text(), QStringLiteral("viejo"));
        QVERIFY(!harness->settingsFileBytes().contains("viejo"));

        type(home, QStringLiteral("ana"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        // The failed write of the new password does not stop the sign-in; the route for mode "3"
        // still follows.
        QTRY_COMPARE(stackRoutes(replaced),
                     (QStringList{QStringLiteral("/home"), QStringLiteral("/sinubicacion")}));
        QVERIFY(harness->credentials.items.isEmpty());
        const QByteArray file = harness->settingsFileBytes();
        QVERIFY(!file.contains(kPassword.toUtf8()));
        QVERIFY(!file.contains("viejo"));
        QCOMPARE(harness->reopenedSettings()->text(keys::correo), QStringLiteral("ana"));
        int storeLines = 0;
        for (const QString& line : harness->consoleLines) {
            QVERIFY(!line.contains(kPassword) && !line.contains(QStringLiteral("viejo")));
            if (line.contains(QStringLiteral("No hay servicio de secretos")))
                ++storeLines;
        }
        // The store is used at the start and again at the sign-in, so it can fail more than once;
        // the console reports it a single time.
        QCOMPARE(storeLines, 1);
    }

    // The typed password never shows up in the console, the error log or the settings file.
    void passwordAppearsNowhere() {
        server->on(kPath).body = success(QStringLiteral("1"));
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        type(home, QStringLiteral("ana"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_COMPARE(replaced.size(), 1);
        // A second opening of the login screen reads it back without printing it either.
        harness->navigator().replaceRoute(QStringLiteral("/home"));
        // Two such lines are needed: an empty one from the first opening and one with the stored
        // employee from the second. Waiting for both ensures the second reading has happened
        // before the search.
        QTRY_VERIFY(harness->consoleLines.filter(QStringLiteral("usuario: ")).size() >= 2);
        QVERIFY(harness->consoleLines.contains(QStringLiteral("usuario: 77")));
        for (const QString& line : harness->consoleLines + harness->errorLines)
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        QVERIFY(!harness->settingsFileBytes().contains(kPassword.toUtf8()));
        // The percent-encoded form "Zq9-%C3%BAnic0-pass" does not contain the typed text, so it
        // needs a search of its own.
        QVERIFY(!harness->settingsFileBytes().contains(QUrl::toPercentEncoding(kPassword)));
        // Shows that the password really was remembered, so the checks above looked for something
        // the app was holding.
        QCOMPARE(harness->credentials.items.value(QStringLiteral("password")), kPassword);
    }

    // A service that echoes what it was sent puts the password in its answer, as typed or in
    // the forms it travels in; the console shows "•••" in its place.
    void anEchoedPasswordIsMasked_data() {
        QTest::addColumn<QByteArray>("echo"); // %1: the password as the echo writes it
        QTest::addColumn<QString>("form");    // how the password is written in the echo
        QTest::newRow("as typed") << QByteArray("Error: la clave %1 no vale") << "typed";
        QTest::newRow("the form body") << QByteArray("correo=ana&pass=%1&idemp=12") << "form";
        QTest::newRow("percent-encoded") << QByteArray("pass=%1") << "percent";
        QTest::newRow("JSON") << QByteArray(R"({"pass":"%1"})") << "json";
        QTest::newRow("HTML") << QByteArray("<p>%1</p>") << "html";
    }

    void anEchoedPasswordIsMasked() {
        QFETCH(QByteArray, echo);
        QFETCH(QString, form);
        // Chosen so that the encodings change it visibly: the space, "&" and "=" for forms and
        // percent-encoding, "/" and the quote for JSON, "<" and ">" for HTML, and the "ñ" for the
        // character set.
        const QString password = QStringLiteral("Se\u00f1al 2024&=ok/\"<x>");
        QString written = password;
        if (form == QLatin1String("form"))
            written = QString::fromLatin1(encodeForm({{QString(), password}}).mid(1));
        else if (form == QLatin1String("percent"))
            written = QString::fromLatin1(QUrl::toPercentEncoding(password));
        else if (form == QLatin1String("json"))
            written = QStringLiteral("Se\\u00f1al 2024&=ok\\/\\\"<x>");
        else if (form == QLatin1String("html"))
            written = password.toHtmlEscaped();
        // The password is put in by a single arg() call, whose result is not scanned again;
        // percent signs in the encoded password are therefore left alone.
        server->on(kPath).body = QString::fromUtf8(echo).arg(written).toUtf8();
        start({});
        Home* home = readyHome();
        QVERIFY(home);
        type(home, QStringLiteral("ana"), password, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        QTRY_VERIFY(qobject_cast<ModalDialog*>(harness->navigator().top()));
        const QStringList bodies = harness->consoleLines.filter(QStringLiteral("Response body: "));
        // Besides pinning the count to one, this keeps first() below from being called on an empty
        // list.
        QCOMPARE(bodies.size(), 1);
        QVERIFY2(bodies.first().contains(QStringLiteral("•••")), qPrintable(bodies.first()));
        // Sent without a charset, the echo is read as ISO-8859-1.
        const QString misread = QString::fromLatin1(written.toUtf8());
        for (const QString& line : harness->consoleLines + harness->errorLines) {
            QVERIFY2(!line.contains(password), qPrintable(line));
            QVERIFY2(!line.contains(misread), qPrintable(line));
        }
    }

    // A secret service that never answers holds nothing up: after the bound the form appears
    // without a remembered password, with one console line, and signing in goes on.
    void aCredentialStoreThatNeverAnswersHoldsNothingUp() {
        server->on(kPath).body = success(QStringLiteral("4"));
        // A bound of 300 ms keeps the test short. Both the reading at the start and the storing at
        // the sign-in have to get past a store that stays silent.
        harness = std::make_unique<AppHarness>(
            AppHarness::Options{.start = false, .credentialWait = 300ms});
        harness->useServer(*server);
        harness->credentials.neverAnswers = true;
        QSignalSpy replaced(&harness->navigator(), &Navigator::stackReplaced);
        harness->app().start();
        Home* home = homeScreen();
        QVERIFY(home);
        // The form is still held back here, which shows that it waits for the store before it
        // gives up at the bound.
        QVERIFY(home->loading());
        QVERIFY(readyHome());
        QCOMPARE(childNamed<QLineEdit>(home, "passwordField")->text(), QString());
        QCOMPARE(harness->consoleLines.filter(QStringLiteral("no respondió")).size(), 1);

        type(home, QStringLiteral("ana"), kPassword, QStringLiteral("12"));
        childNamed<QPushButton>(home, "signInButton")->click();
        // An accepted sign-in normally waits for the store's answer before it is stored; with none
        // coming, the session must be stored and the route opened all the same.
        QTRY_COMPARE(stackRoutes(replaced),
                     (QStringList{QStringLiteral("/home"), QStringLiteral("/sinnada")}));
        QCOMPARE(harness->reopenedSettings()->text(keys::usuario), QStringLiteral("77"));
    }

    // A screen opened over the form while it still reads its stored values keeps the focus when
    // the form is ready underneath it.
    void aScreenOverTheLoadingFormKeepsTheFocus() {
        harness = std::make_unique<AppHarness>(
            AppHarness::Options{.start = false, .credentialWait = 300ms});
        harness->useServer(*server);
        // The silent store keeps the form loading for the whole bound, which leaves time to put
        // another screen over it.
        harness->credentials.neverAnswers = true;
        harness->app().start();
        Home* home = homeScreen();
        QVERIFY(home && home->loading());
        auto* over = new QPushButton(QStringLiteral("Encima"));
        over->setAccessibleName(over->text());
        harness->navigator().pushScreen(over);
        over->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!home->loading());
        // By now the form below is complete. Had it taken the focus for its first field when it
        // became ready, the keyboard would be typing into a hidden screen.
        QCOMPARE(QApplication::focusWidget(), over);
    }

    // Where the password cannot be kept, a note under the remember option says so; a store that
    // only has not answered yet (a keyring waiting to be unlocked) brings no note.
    void theRememberNoteSaysWhenThePasswordCannotBeKept_data() {
        QTest::addColumn<QString>("store"); // "works", "absent" or "silent"
        QTest::addColumn<bool>("note");
        // The silent row also reaches the bound without a password, like a failure, yet brings no
        // note: no answer so far is not the same as an answer that the store is missing.
        QTest::newRow("a store that works") << "works" << false;
        QTest::newRow("no secret service") << "absent" << true;
        QTest::newRow("a store that has not answered") << "silent" << false;
    }

    void theRememberNoteSaysWhenThePasswordCannotBeKept() {
        QFETCH(QString, store);
        QFETCH(bool, note);
        harness = std::make_unique<AppHarness>(
            AppHarness::Options{.start = false, .credentialWait = 300ms});
        harness->useServer(*server);
        harness->credentials.failWith =
            store == QLatin1String("absent") ? QStringLiteral("No hay servicio de secretos") : "";
        harness->credentials.neverAnswers = store == QLatin1String("silent");
        harness->app().start();
        Home* home = readyHome();
        QVERIFY(home);
        QCOMPARE(noteShown(home), note);
        if (!note)
            return;
        const auto* label = childNamed<QLabel>(home, "rememberNote");
        QCOMPARE(label->text(),
                 QStringLiteral("No se puede recordar la contraseña en este equipo."));
        QCOMPARE(label->accessibleName(), label->text());
        // Plain text keeps the label from interpreting its content as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Right under the remember option, before "Ingresar".
        QTRY_VERIFY(label->y() >= childNamed<QCheckBox>(home, "rememberBox")->geometry().bottom());
        QVERIFY(label->geometry().bottom() <
                childNamed<QPushButton>(home, "signInButton")->geometry().top());
    }

    // The login form waits for a locked keyring up to its bound, then shows itself; the password
    // that the unlock brings later fills the password field if it is still empty, and never
    // replaces what the employee typed. A keyring that fails after all brings the note.
    void aPasswordThatComesLateFillsAnEmptyField_data() {
        QTest::addColumn<QString>("typed");    // typed before the unlock
        QTest::addColumn<QString>("error");    // the store's late failure
        QTest::addColumn<QString>("expected"); // in the field after it
        // The rows cover the three outcomes: the late password fills an empty field, a typed "mío"
        // stays although "secreto" arrives, and a failed unlock leaves the field empty and brings
        // the note.
        QTest::newRow("empty field") << ""
                                     << ""
                                     << "secreto";
        QTest::newRow("typed meanwhile") << "mío"
                                         << ""
                                         << "mío";
        QTest::newRow("the unlock failed") << ""
                                           << "cancelado"
                                           << "";
    }

    void aPasswordThatComesLateFillsAnEmptyField() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        // Made before the harness, which receives only a plain pointer to it and leaves the
        // ownership with this class.
        lockedStore = std::make_unique<LockedStore>();
        harness = std::make_unique<AppHarness>(
            AppHarness::Options{.start = false,
                                .storedKeys = {{keys::correo, QStringLiteral("ana")}},
                                .credentialStore = lockedStore.get(),
                                .credentialWait = 300ms});
        harness->useServer(*server);
        harness->app().start();
        // Returns once the 300 ms have passed, with the form shown and the read still pending in
        // the locked store.
        Home* home = readyHome();
        QVERIFY(home);
        auto* field = childNamed<QLineEdit>(home, "passwordField");
        QCOMPARE(field->text(), QString());
        QVERIFY(!noteShown(home));
        field->setText(typed);

        // The callback runs inside unlock(), so the field and the note can be checked on the next
        // lines without waiting. The returned true also confirms that the form was still
        // listening.
        QVERIFY(lockedStore->unlock(QStringLiteral("secreto"), error));
        QCOMPARE(field->text(), expected);
        QCOMPARE(noteShown(home), !error.isEmpty());
        // Filled in, it is masked on the console as a password read in time is.
        if (!expected.isEmpty() && expected == QLatin1String("secreto")) {
            // Only in the row where the stored password reached the field: arriving after the form
            // was shown, it still has to be known to the console's masking.
            harness->context().console.line(QStringLiteral("eco: secreto"));
            QVERIFY2(!harness->consoleLines.last().contains(expected),
                     qPrintable(harness->consoleLines.last()));
        }
    }

private:
    // Returns while the login screen is still reading, so callers go on with readyHome(). A test
    // that needs a spy on the first route, or a store that fails from the beginning, builds the
    // harness itself instead.
    void start(const Keys& stored) {
        harness =
            std::make_unique<AppHarness>(AppHarness::Options{.start = false, .storedKeys = stored});
        harness->useServer(*server);
        harness->app().start();
    }
    // Looks at the bottom of the stack, so dialogs and screens above do not matter. Gives null for
    // an empty stack and also when a forward has put another screen there.
    Home* homeScreen() const {
        return harness->navigator().depth() ? qobject_cast<Home*>(harness->navigator().at(0))
                                            : nullptr;
    }
    // Runs the event loop until the form has finished loading, for ten seconds at most. Null
    // stands for both a missing login screen and a form that never became ready, so callers check
    // it before going on.
    Home* readyHome() const {
        Home* home = homeScreen();
        if (!home || !QTest::qWaitFor([&] { return !home->loading(); }, 10000))
            return nullptr;
        return home;
    }
    // Whether the note under the remember option says that the password cannot be kept.
    static bool noteShown(Home* home) {
        // The label may not exist at all, which counts as no note. isVisibleTo() asks whether it
        // would be visible with the page itself shown, so the state of the window does not affect
        // the result.
        const auto* note = home->findChild<QLabel*>(QStringLiteral("rememberNote"));
        return note && note->isVisibleTo(home);
    }
    // Sets the texts directly, replacing whatever was prefilled, and sends no key events;
    // keysOnTheForm() types instead because there the keys matter.
    static void type(Home* home, const QString& user, const QString& password,
                     const QString& company) {
        childNamed<QLineEdit>(home, "userField")->setText(user);
        childNamed<QLineEdit>(home, "passwordField")->setText(password);
        childNamed<QLineEdit>(home, "companyField")->setText(company);
    }
    // Follows Qt's focus chain, which is a ring, and stops when it is back at the start. The
    // policy is tested as a bit, so StrongFocus, which includes TabFocus, passes too. Hidden and
    // disabled widgets are skipped as Tab skips them; null means there is no other stop.
    static QWidget* nextTabStop(QWidget* from) {
        for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        return nullptr;
    }
    // Reads a pixel of the drawn page near its corner, away from the centred controls, so what is
    // compared is the colour really painted.
    static QColor pageColour(Home* home) { return home->grab().toImage().pixelColor(5, 5); }
    static QColor buttonColour(Home* home) {
        QPushButton* button = childNamed<QPushButton>(home, "signInButton");
        // Two pixels below the top edge at half the width: inside the button's surface but above
        // its caption, whose letters would give another colour.
        return button->grab().toImage().pixelColor(button->width() / 2, 2);
    }

    // The order of these three matters. Members are destroyed in reverse, so the harness goes
    // before the store and the server it uses, the same order as in cleanup().
    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<LockedStore> lockedStore;
    std::unique_ptr<AppHarness> harness;
};

// Creates the QApplication that the widgets need and runs the class. Since the Q_OBJECT class is
// defined in a .cpp file, the moc output has to be included after it for the test slots to be
// found.
QTEST_MAIN(TestHome)
#include "tst_home.moc"
