// The profile: the request, the answer taken over, and the answers that keep it waiting.

#include "app_harness.h"
#include "core/console.h"
#include "core/service_client.h"
#include "information/perfil.h"
#include "test_http_server.h"
#include "ui/dialog_overlay.h"
#include "ui/image_view.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {
// A complete answer that the screen accepts. "telfijo" and "estado" are deliberately empty, so
// blank rows are covered too. The photo address is a parameter because it depends on the running
// fixture server; tests that don't look at the photo pass an empty text.
QJsonObject fullAnswer(const QString& imagen) {
    return {
        {QStringLiteral("imagen"), imagen},
        {QStringLiteral("nombre"), QStringLiteral("María Pérez")},
        {QStringLiteral("idquelvan"), QStringLiteral("QV-0042")},
        {QStringLiteral("puesto"), QStringLiteral("Cajera")},
        {QStringLiteral("correo"), QStringLiteral("maria@example.com")},
        {QStringLiteral("telmovil"), QStringLiteral("5512345678")},
        {QStringLiteral("telfijo"), QString()},
        {QStringLiteral("pais"), QStringLiteral("México")},
        {QStringLiteral("estado"), QString()},
        {QStringLiteral("ciudad"), QStringLiteral("Puebla")},
        {QStringLiteral("direccion"), QStringLiteral("Calle 5 #10")},
    };
}

// Encodes the picture in memory, so no image file is needed. The format is named explicitly
// because a buffer has no file suffix to derive it from.
QByteArray png() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The server is declared before the harness that is pointed at it, so it is constructed first and
// destroyed last.
struct Fixture {
    ServiceServer server;
    AppHarness harness;

    // The harness is created with start off, which lets a test set the server's answers and the
    // preferences before it calls open().
    explicit Fixture(QList<QPair<QString, QString>> stored = {{QStringLiteral("usuario"),
                                                               QStringLiteral("E-204")}})
        : harness(AppHarness::Options{.start = false, .storedKeys = std::move(stored)}) {
        harness.useServer(server);
        // Both calls address the same stored response: one sets its body, the next its headers.
        server.on(QStringLiteral("/fotos/e204.png")).body = png();
        server.on(QStringLiteral("/fotos/e204.png")).headers = {{"Content-Type", "image/png"}};
    }
    Perfil* open() {
        harness.app();
        // The profile needs a screen beneath it to go back to, so a placeholder is pushed on an
        // empty stack and the profile lands at depth 2. When open() is called again after a pop,
        // the depth is 1 and no second placeholder is added.
        if (harness.navigator().depth() == 0)
            harness.navigator().pushScreen(new QWidget);
        return qobject_cast<Perfil*>(harness.navigator().pushRoute(QStringLiteral("/perfil")));
    }
    QString photoUrl() const { return server.url(QStringLiteral("/fotos/e204.png")).toString(); }
};
} // namespace

// QtTest runs each private slot as a test, and feeds answerKeepsWaiting from the slot of the same
// name ending in _data. Every run builds its own Fixture, so no server answers or stored keys
// carry over.
class TestPerfil : public QObject {
    Q_OBJECT

private slots:
    void showsTheData() {
        Fixture f;
        const QByteArray body =
            QJsonDocument(fullAnswer(f.photoUrl())).toJson(QJsonDocument::Compact);
        f.server.on(paths::profileData).body = body;
        // The declared charset matters: the console line below is compared with the body read as
        // UTF-8, whereas answerKeepsWaiting sets no header and expects Latin-1.
        f.server.on(paths::profileData).headers = {
            {"Content-Type", "application/json; charset=utf-8"}};
        Perfil* screen = f.open();
        QVERIFY(screen);
        // Has to be checked before the QTRY below, which runs the event loop and lets the answer
        // arrive.
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("spinner"))->isVisible());
        QTRY_VERIFY(!screen->waiting());

        const QList<RecordedRequest> sent = f.server.requestsTo(paths::profileData);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().body, QByteArray("usuario=E-204"));
        QCOMPARE(f.harness.consoleLines, QStringList{QString::fromUtf8(body)});
        QVERIFY(f.harness.errorLines.isEmpty());
        QVERIFY(!f.harness.overlay().isShowing());

        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("spinner"))->isVisible());
        // A label that is absent or hidden yields "<missing>", so a comparison with an empty text
        // proves that the row is there and blank, not that it was left out.
        auto text = [screen](const char* name) {
            auto* label = screen->findChild<QLabel*>(QLatin1String(name));
            return label && label->isVisible() ? label->text() : QStringLiteral("<missing>");
        };
        QCOMPARE(text("titleBand"), QStringLiteral("Perfil"));
        QCOMPARE(text("nombre"), QStringLiteral("María Pérez"));
        QCOMPARE(text("idquelvan"), QStringLiteral("QV-0042"));
        QCOMPARE(text("puesto"), QStringLiteral("Cajera"));
        QCOMPARE(text("correo"), QStringLiteral("maria@example.com"));
        QCOMPARE(text("telmovil"), QStringLiteral("5512345678"));
        QCOMPARE(text("telfijo"), QString()); // an empty text leaves its row blank
        QCOMPARE(text("pais"), QStringLiteral("México"));
        QCOMPARE(text("estado"), QString());
        QCOMPARE(text("ciudad"), QStringLiteral("Puebla"));
        QCOMPARE(text("direccion"), QStringLiteral("Calle 5 #10"));
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("idquelvan"))
                     ->palette()
                     .color(QPalette::WindowText),
                 QColor(0xFF033F75));
        QVERIFY(screen->findChild<QLabel*>(QStringLiteral("idquelvan"))->font().bold());

        // The photo comes from the address in "imagen", a third of the width.
        QTRY_VERIFY(!childNamed<ImageView>(screen, "photo")->image().isNull());
        QCOMPARE(childNamed<ImageView>(screen, "photo")->source(), f.photoUrl());
        // Integer division and layout rounding may differ by a pixel: at a width of 400 the third
        // is 133, and 132 to 134 pass.
        QVERIFY(qAbs(childNamed<ImageView>(screen, "photo")->width() - screen->width() / 3) <= 1);

        // Nothing but the back arrow takes input.
        QList<QWidget*> controls;
        // Gathers the visible widgets that accept focus. The scroll area and its bars are left out
        // because they only move the content.
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisible() && !w->inherits("QScrollArea") &&
                !w->inherits("QScrollBar"))
                controls << w;
        // The whole list is compared, so one additional focusable widget is enough to fail.
        QCOMPARE(controls,
                 QList<QWidget*>{childNamed<TitleBar>(screen, "titleBar")->leadingButton()});
        QTest::mouseClick(childNamed<TitleBar>(screen, "titleBar")->leadingButton(),
                          Qt::LeftButton);
        // Depth 1 is the placeholder that open() pushed.
        QTRY_COMPARE(f.harness.navigator().depth(), 1);
    }

    void answerKeepsWaiting_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("printed"); // the body was JSON and went to the console

        // Changes a single field of an otherwise accepted answer, so that field alone accounts for
        // the refusal. An undefined value stands for removing the key, which is a different case
        // from sending null.
        auto with = [](const char* key, const QJsonValue& value) {
            QJsonObject answer = fullAnswer(QString());
            if (value.isUndefined())
                answer.remove(QLatin1String(key));
            else
                answer.insert(QLatin1String(key), value);
            return QJsonDocument(answer).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("telfijo a number") << with("telfijo", 5551234) << true;
        QTest::newRow("telfijo null") << with("telfijo", QJsonValue::Null) << true;
        QTest::newRow("imagen missing") << with("imagen", QJsonValue::Undefined) << true;
        QTest::newRow("direccion an array") << with("direccion", QJsonArray{}) << true;
        // Valid JSON but not an object, so it is printed and still refused.
        QTest::newRow("an array") << QByteArray("[]") << true;
        QTest::newRow("an error page") << QByteArray("<html>500</html>") << false;
        QTest::newRow("empty body") << QByteArray() << false;
    }

    // Each row must produce one error line and leave the screen as it was while loading.
    void answerKeepsWaiting() {
        QFETCH(QByteArray, body);
        QFETCH(bool, printed);
        Fixture f;
        f.server.on(paths::profileData).body = body;
        Perfil* screen = f.open();
        // The screen is waiting from the start, so the checks below would pass too early without
        // first waiting for the error line that shows the answer was handled.
        QTRY_COMPARE(f.harness.errorLines.size(), 1);
        QVERIFY(screen->waiting());
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("spinner"))->isVisible());
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("content")));
        // As the console shows it: the soft hyphen that "í" misread holds is written "\xad".
        QCOMPARE(f.harness.consoleLines,
                 printed ? QStringList{escapedForConsole(QString::fromLatin1(body))}
                         : QStringList{});
    }

    // The connection closes without a body, so there is one error and nothing to print.
    void failedRequestKeepsWaiting() {
        Fixture f;
        f.server.on(paths::profileData).mode = TestHttpServer::Response::CloseImmediately;
        Perfil* screen = f.open();
        QTRY_COMPARE(f.harness.errorLines.size(), 1);
        QVERIFY(screen->waiting());
        QVERIFY(f.harness.consoleLines.isEmpty());
    }

    void everyVisitAsksAgain() {
        Fixture f(QList<QPair<QString, QString>>{});
        f.server.on(paths::profileData).body =
            QJsonDocument(fullAnswer(QString())).toJson(QJsonDocument::Compact);
        Perfil* first = f.open();
        QTRY_VERIFY(!first->waiting());
        f.harness.navigator().pop();
        Perfil* second = f.open();
        QVERIFY(second != first);
        // The second visit starts out waiting again instead of reusing the first answer.
        QVERIFY(second->waiting());
        QTRY_VERIFY(!second->waiting());
        const QList<RecordedRequest> sent = f.server.requestsTo(paths::profileData);
        QCOMPARE(sent.size(), 2);
        // An absent employee is sent as the empty text.
        QCOMPARE(sent[1].body, QByteArray("usuario="));
    }

    void titleBarFollowsDesign() {
        Fixture f({{QStringLiteral("usuario"), QStringLiteral("E-204")},
                   {QStringLiteral("cfondo"), QStringLiteral("#336699")},
                   {QStringLiteral("ciconos"), QStringLiteral("#FFCC00")}});
        // With the profile left unanswered, nothing the bar shows can come from its data.
        f.server.on(paths::profileData).mode = TestHttpServer::Response::NeverAnswer;
        f.server.on(QStringLiteral("/logo.png")).body = png();
        // Written here rather than passed to the constructor, because the address needs the
        // fixture's server to exist already.
        f.harness.preferences->write(QStringLiteral("imglogo"),
                                     f.server.url(QStringLiteral("/logo.png")).toString());
        Perfil* screen = f.open();
        TitleBar* bar = childNamed<TitleBar>(screen, "titleBar");
        // These are the defaults, read before the event loop has run; the stored design replaces
        // them only afterwards.
        QCOMPARE(bar->backgroundColor(), QColor(0xFF033F75));
        QCOMPARE(bar->iconColor(), QColor(Qt::white));
        QCOMPARE(bar->logo()->source(), QStringLiteral(":/assets/logo.png"));
        QVERIFY(!bar->trailingButton());
        QTRY_COMPARE(bar->backgroundColor(), QColor(0x33, 0x66, 0x99));
        // Not retried: the icon colour and logo source must already be in place once the
        // background has changed.
        QCOMPARE(bar->iconColor(), QColor(0xFF, 0xCC, 0x00));
        QCOMPARE(bar->logo()->source(), f.server.url(QStringLiteral("/logo.png")).toString());
        // The picture itself is fetched from the server, so it may arrive later than its source is
        // set.
        QTRY_VERIFY(!bar->logo()->image().isNull());
    }
};

QTEST_MAIN(TestPerfil)
#include "tst_perfil.moc"
