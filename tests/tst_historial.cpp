// The history of one day: reading the records, the request, and what the answer shows.

#include "app_harness.h"
#include "core/registro.h"
#include "core/service_client.h"
#include "information/historial.h"
#include "test_http_server.h"
#include "ui/dialog_overlay.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using StoredKeys = QList<QPair<QString, QString>>;

namespace {
// Goes unchanged into the request's fecha and the screen's day label. The records carry a fecha
// text of their own, 05/03/2024, which the cards show as it came.
const QString kDay = QStringLiteral("2024-03-05");

// One complete record as compact UTF-8 JSON, with every value a string, as the reader demands.
// Only the values that the tests vary are parameters. Callers put brackets and commas around the
// results to make a whole answer.
QByteArray record(const QString& nombre, const QString& colre = QStringLiteral("#C62828"),
                  const QString& hora = QStringLiteral("09:00")) {
    QJsonObject object{
        {QStringLiteral("id"), QStringLiteral("17")},
        {QStringLiteral("nombre"), nombre},
        {QStringLiteral("fecha"), QStringLiteral("05/03/2024")},
        {QStringLiteral("colre"), colre},
        {QStringLiteral("registro"), QStringLiteral("Entrada")},
        {QStringLiteral("hora"), hora},
        {QStringLiteral("coldif"), QStringLiteral("#2E7D32")},
        {QStringLiteral("diferencia"), QStringLiteral("-00:05")},
        {QStringLiteral("sucursal"), QStringLiteral("Centro")},
        {QStringLiteral("direccion"), QStringLiteral("Av. Juárez 10")},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Text that does not hold a JSON object gives an empty object. That lacks both colours, so the
// reader refuses it just as it refuses the rows without colre or coldif.
QJsonObject parse(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// An app with a plain page under the history screen, as the calendar would leave it.
struct Fixture {
    // Declared before the harness, so it is destroyed after it: the app is gone before the server
    // it talks to.
    ServiceServer server;
    AppHarness harness;
    // Null until open() has run. find() and cards() go through this pointer, so neither may be
    // called before it.
    Historial* screen = nullptr;

    // The app is left unstarted here and open() brings it up, so that a test can script the
    // server's answer between the two.
    explicit Fixture(StoredKeys stored = {{QStringLiteral("usuario"), QStringLiteral("E-204")}})
        : harness(AppHarness::Options{.start = false, .storedKeys = std::move(stored)}) {
        harness.useServer(server);
    }
    // The plain page makes the navigator's depth 1 and the history makes it 2, which is why
    // answer() takes a depth of 1 as proof that the back control closed the history.
    void open(const QString& day = kDay) {
        harness.app();
        harness.navigator().pushScreen(new QWidget);
        screen = new Historial(harness.context(), day);
        harness.navigator().pushScreen(screen);
    }
    // Gives null when no descendant has the name and type. The tests rely on that to tell a widget
    // that was not built from one that is merely hidden.
    template <typename T> T* find(const QString& name) const { return screen->findChild<T*>(name); }
    QList<QWidget*> cards() const { return screen->findChildren<QWidget*>(QStringLiteral("card")); }
};
} // namespace

// Qt Test runs a slot once for each row of its _data slot. The tests start with reading a single
// record, then go through the whole screen against a local server. Each screen test builds its own
// app, so no stored key, answer or log line passes from one row to the next.
class TestHistorial : public QObject {
    Q_OBJECT

private slots:
    // The two colours must be present as strings. The shown texts may be null or absent, but any
    // other type in them refuses the whole record. Rows that are refused fill the last three
    // columns with placeholders that fromJson() does not read.
    void fromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("colre");
        QTest::addColumn<QColor>("kindColour");

        const QColor red(0xC6, 0x28, 0x28);
        QTest::newRow("texts") << record(QStringLiteral("Ana")) << true << "Ana"
                               << "C62828" << red;
        QTest::newRow("colour without #")
            << record(QStringLiteral("Ana"), QStringLiteral("C62828")) << true << "Ana"
            << "C62828" << red;
        QTest::newRow("every # removed")
            << record(QStringLiteral("Ana"), QStringLiteral("##C6#2828")) << true << "Ana"
            << "C62828" << red;
        QTest::newRow("shown values null read as empty")
            << QByteArray(R"({"id":null,"nombre":null,"fecha":null,"colre":"#C62828",)"
                          R"("record":null,"hora":null,"coldif":"#000000","diferencia":null,)"
                          R"("sucursal":null,"direccion":null})")
            << true << ""
            << "C62828" << red;
        QTest::newRow("shown values absent read as empty")
            << QByteArray(R"({"colre":"C62828","coldif":"000000"})") << true << ""
            << "C62828" << red;
        // A bad colour does not refuse the record: the text is kept as it came, and only the
        // colour derived from it falls back to black.
        QTest::newRow("colour not hexadecimal is black")
            << record(QStringLiteral("Ana"), QStringLiteral("rojo")) << true << "Ana"
            << "rojo" << QColor(Qt::black);
        QTest::newRow("empty colour is black")
            << record(QStringLiteral("Ana"), QString()) << true << "Ana"
            << "" << QColor(Qt::black);
        // A longer text is cut, so that one record cannot hold the screen's layout up.
        const QString longest(kMaxHistoryTextLength, QLatin1Char('a'));
        // The limit is inclusive: a text of exactly kMaxHistoryTextLength keeps its last character
        // and gets no ellipsis.
        QTest::newRow("a name as long as a card shows")
            << record(longest) << true << longest << "C62828" << red;
        // The ellipsis counts towards the limit: limit - 1 letters and the ellipsis make a text
        // exactly as long as the longest uncut one.
        QTest::newRow("a longer name, cut")
            << record(QString(100000, QLatin1Char('a'))) << true
            << QString(kMaxHistoryTextLength - 1, QLatin1Char('a')) + QChar(0x2026) << "C62828"
            << red;
        // Each emoji takes two UTF-16 units, so this name is limit + 2 units long. A cut after
        // limit - 1 units would keep half of the first emoji; the cut steps back one unit instead,
        // and the result is one shorter than the limit.
        QTest::newRow("a longer name, not cut inside a character")
            << record(QString(kMaxHistoryTextLength - 2, QLatin1Char('a')) +
                      QStringLiteral("\U0001F600\U0001F600"))
            << true << QString(kMaxHistoryTextLength - 2, QLatin1Char('a')) + QChar(0x2026)
            << "C62828" << red;
        QTest::newRow("unread key may hold anything")
            << QByteArray(R"({"colre":"C62828","coldif":"000000","extra":5})") << true << ""
            << "C62828" << red;
        // Numbers are not converted: 17 is refused where record() sends "17".
        QTest::newRow("id a number")
            << QByteArray(R"({"id":17,"colre":"C62828","coldif":"0"})") << false << ""
            << "" << QColor();
        QTest::newRow("nombre a number")
            << QByteArray(R"({"nombre":3,"colre":"C62828","coldif":"0"})") << false << ""
            << "" << QColor();
        QTest::newRow("hora a boolean")
            << QByteArray(R"({"hora":true,"colre":"C62828","coldif":"0"})") << false << ""
            << "" << QColor();
        QTest::newRow("direccion an object")
            << QByteArray(R"({"direccion":{},"colre":"C62828","coldif":"0"})") << false << ""
            << "" << QColor();
        QTest::newRow("colre missing") << QByteArray(R"({"coldif":"000000"})") << false << ""
                                       << "" << QColor();
        QTest::newRow("coldif missing") << QByteArray(R"({"colre":"000000"})") << false << ""
                                        << "" << QColor();
        // Null counts as missing for a colour, although the shown texts accept it as empty.
        QTest::newRow("colre null")
            << QByteArray(R"({"colre":null,"coldif":"000000"})") << false << ""
            << "" << QColor();
    }

    void fromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QString error;
        const std::optional<Registro> record = Registro::fromJson(parse(json), &error);
        QCOMPARE(record.has_value(), accepted);
        // A refusal must also give its reason through the error pointer. The row's remaining
        // columns mean nothing here, so the test stops.
        if (!accepted) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(QString, nombre);
        QFETCH(QString, colre);
        QFETCH(QColor, kindColour);
        QCOMPARE(record->nombre, nombre);
        QCOMPARE(record->colre, colre);
        QCOMPARE(record->kindColour(), kindColour);
    }

    void sendsEmployeeAndDay_data() {
        QTest::addColumn<StoredKeys>("stored");
        QTest::addColumn<QByteArray>("body");
        // Form encoding on the UTF-8 bytes: the space becomes +, the & becomes %26 so that it
        // cannot start a new field, and ñ becomes its two bytes, %C3%B1.
        QTest::newRow("stored employee")
            << StoredKeys{{QStringLiteral("usuario"), QStringLiteral("E 2&ñ")}}
            << QByteArray("usuario=E+2%26%C3%B1&fecha=2024-03-05");
        // The field stays in the body with nothing after the equals sign, rather than being left
        // out.
        QTest::newRow("absent employee sent empty")
            << StoredKeys{} << QByteArray("usuario=&fecha=2024-03-05");
    }

    void sendsEmployeeAndDay() {
        QFETCH(StoredKeys, stored);
        QFETCH(QByteArray, body);
        Fixture f(stored);
        // The shortest answer that ends the loading; what it shows is checked in answer().
        f.server.on(paths::history).body = "null";
        f.open();
        // Once loading has ended the answer has been handled, so the request is certain to be in
        // the server's list by the next line.
        QTRY_VERIFY(!f.screen->loading());
        const QList<RecordedRequest> sent = f.server.requestsTo(paths::history);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().body, body);
        QVERIFY(
            sent.first().header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        // No overlay, no console lines of its own.
        QVERIFY(!f.harness.overlay().isShowing());
        QVERIFY(f.harness.consoleLines.isEmpty());
    }

    // "none" shows the notice of a day without records, "empty" shows the day with neither notice
    // nor cards, and "spinner" logs one error and stays loading. Only the exact four bytes null
    // give "none": a space, a line break or capitals around the same word make the answer a
    // failure.
    void answer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "none", "empty" or "spinner"

        QTest::newRow("null") << QByteArray("null") << "none";
        QTest::newRow("empty array") << QByteArray("[]") << "empty";
        QTest::newRow("null after a space") << QByteArray(" null") << "spinner";
        QTest::newRow("null with a line break") << QByteArray("null\n") << "spinner";
        QTest::newRow("NULL") << QByteArray("NULL") << "spinner";
        QTest::newRow("empty body") << QByteArray() << "spinner";
        QTest::newRow("an object") << QByteArray("{}") << "spinner";
        QTest::newRow("an error page") << QByteArray("<html>error</html>") << "spinner";
        // One bad element fails the whole answer: the valid record in front of it is not shown
        // either.
        QTest::newRow("element not an object")
            << QByteArray("[" + record("A") + ",5]") << "spinner";
        QTest::newRow("element with a number")
            << QByteArray(R"([{"nombre":"A","colre":"0","coldif":"0","hora":900}])") << "spinner";
        QTest::newRow("element without coldif")
            << QByteArray(R"([{"nombre":"A","colre":"C62828"}])") << "spinner";
    }

    void answer() {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        Fixture f;
        f.server.on(paths::history).body = body;
        f.open();
        if (outcome == QLatin1String("spinner")) {
            // The screen is loading from the start, so the checks below would pass before any
            // answer came. Waiting for the error line makes them speak of the state after the
            // failure.
            QTRY_COMPARE(f.harness.errorLines.size(), 1);
            QVERIFY(f.screen->loading());
            QVERIFY(f.find<QWidget>(QStringLiteral("spinner"))->isVisible());
            // The content is not built at all after a failure, as opposed to being built and
            // hidden.
            QVERIFY(!f.find<QWidget>(QStringLiteral("content")));
            QVERIFY(f.harness.consoleLines.isEmpty());
            // The back control still leads away.
            QTest::mouseClick(childNamed<TitleBar>(f.screen, "titleBar")->leadingButton(),
                              Qt::LeftButton);
            QTRY_COMPARE(f.harness.navigator().depth(), 1);
            return;
        }
        QTRY_VERIFY(!f.screen->loading());
        QVERIFY(f.harness.errorLines.isEmpty());
        QVERIFY(!f.find<QWidget>(QStringLiteral("spinner"))->isVisible());
        auto* day = f.find<QLabel>(QStringLiteral("day"));
        QVERIFY(day && day->isVisible());
        QCOMPARE(day->text(), kDay);
        auto* none = f.find<QLabel>(QStringLiteral("noRecords"));
        // The label exists only for a null answer. An empty array leaves it out, so a null pointer
        // is the expected result there.
        QCOMPARE(none != nullptr, outcome == QLatin1String("none"));
        if (none) {
            QVERIFY(none->isVisible());
            QCOMPARE(none->text(), QStringLiteral("No tienes ningún registro este día"));
        }
        QCOMPARE(f.screen->noRecords(), outcome == QLatin1String("none"));
        QVERIFY(f.cards().isEmpty());
    }

    void failedRequestKeepsSpinner_data() {
        // The mode travels through the table as an int and is cast back to the enum when it is
        // fetched.
        QTest::addColumn<int>("mode");
        QTest::newRow("connection closed") << int(TestHttpServer::Response::CloseImmediately);
        QTest::newRow("closed midway") << int(TestHttpServer::Response::CloseMidway);
    }

    void failedRequestKeepsSpinner() {
        QFETCH(int, mode);
        Fixture f;
        f.server.on(paths::history).mode = TestHttpServer::Response::Mode(mode);
        // A body that would be accepted if it arrived whole, so that only the broken connection
        // can account for the spinner.
        f.server.on(paths::history).body = "null";
        f.open();
        QTRY_COMPARE(f.harness.errorLines.size(), 1);
        QVERIFY(f.screen->loading());
        QVERIFY(f.find<QWidget>(QStringLiteral("spinner"))->isVisible());
    }

    // Absence of a time-out cannot be waited for directly, so a second request, which does have
    // one, serves as the clock.
    void neverAnsweredKeepsSpinnerWithoutTimeout() {
        Fixture f;
        const QString probePath = QStringLiteral("/probe");
        f.server.on(paths::history).mode = TestHttpServer::Response::NeverAnswer;
        f.server.on(probePath).mode = TestHttpServer::Response::NeverAnswer;
        f.harness.app();
        ServiceClient& client = f.harness.context().client;
        // A shortened time-out of the client does not apply to this request.
        client.setTimeout(std::chrono::milliseconds(50));
        f.open();
        // The history's request has to be on its way before the probe starts, or the probe's
        // time-out would prove nothing about it.
        QTRY_COMPARE(f.server.requestsTo(paths::history).size(), 1);
        // A timed request sent after it with a longer time-out times out: had the history's
        // request been timed, it would have timed out before.
        client.setTimeout(std::chrono::milliseconds(200));
        std::optional<HttpResult> probe;
        QObject probeContext;
        client.postForm(probePath, {}, Timing::Timed, &probeContext,
                        [&probe](HttpResult result) { probe = std::move(result); });
        // The probe gives up after 200 ms, four times the 50 ms in force when the history's
        // request was sent.
        QTRY_VERIFY(probe.has_value());
        QCOMPARE(probe->outcome, HttpResult::Outcome::TimedOut);
        QVERIFY(f.screen->loading());
        QVERIFY(f.harness.errorLines.isEmpty());
        QVERIFY(f.find<QWidget>(QStringLiteral("spinner"))->isVisible());
    }

    void recordsInAnswerOrder() {
        Fixture f;
        // The later hour comes first in the answer and stays first on screen. The answer names
        // no charset, so it is read as ISO-8859-1.
        const QByteArray utf8 =
            "[" +
            record(QStringLiteral("Zoë"), QStringLiteral("#C62828"), QStringLiteral("18:00")) +
            "," + record(QStringLiteral("Ana"), QStringLiteral("C62828"), QStringLiteral("08:00")) +
            "]";
        // Turns the two UTF-8 bytes of ë, and those of á in the address, into one byte each. Sent
        // as UTF-8, they would be read as two characters apiece and Zoë would not match.
        f.server.on(paths::history).body = QString::fromUtf8(utf8).toLatin1();
        f.open();
        QTRY_VERIFY(!f.screen->loading());
        QVERIFY(!f.find<QLabel>(QStringLiteral("noRecords")));
        const QList<QWidget*> cards = f.cards();
        QCOMPARE(cards.size(), 2);
        // The order of the list that findChildren() returns does not show where the cards stand,
        // so their positions are compared as well.
        QVERIFY(cards[0]->y() < cards[1]->y());
        const QStringList names{QStringLiteral("Zoë"), QStringLiteral("Ana")};
        const QStringList hours{QStringLiteral("18:00"), QStringLiteral("08:00")};
        for (int i = 0; i < 2; ++i) {
            auto text = [&](const char* name) {
                return cards[i]->findChild<QLabel*>(QLatin1String(name))->text();
            };
            QCOMPARE(text("nombre"), names[i]);
            QCOMPARE(text("fecha"), QStringLiteral("05/03/2024"));
            QCOMPARE(text("registro"), QStringLiteral("Entrada"));
            QCOMPARE(text("hora"), hours[i]);
            QCOMPARE(text("diferencia"), QStringLiteral("-00:05"));
            QCOMPARE(text("sucursal"), QStringLiteral("Centro"));
            QCOMPARE(text("direccion"), QStringLiteral("Av. Juárez 10"));
            QCOMPARE(text("direccionHeading"), QStringLiteral("Dirección"));
            // Reads the text colour from the label's palette.
            auto colour = [&](const char* name) {
                return cards[i]
                    ->findChild<QLabel*>(QLatin1String(name))
                    ->palette()
                    .color(QPalette::WindowText);
            };
            // "#C62828" and "C62828" give the same red.
            QCOMPARE(colour("registro"), QColor(0xC6, 0x28, 0x28));
            // The kind takes its colour from colre and the difference from coldif; the hour takes
            // neither and stays black.
            QCOMPARE(colour("diferencia"), QColor(0x2E, 0x7D, 0x32));
            QCOMPARE(colour("hora"), QColor(Qt::black));
        }
    }

    // A day's list is read and shown up to a cap, however long the answer is: the first
    // records in order, and a line saying how many the answer held. What lies past the cap is
    // not read, so it cannot fail the answer either.
    void longListsAreCapped_data() {
        QTest::addColumn<int>("listed");
        QTest::addColumn<QByteArray>("pastTheCap"); // an element after the cap, when there is one
        QTest::newRow("at the cap") << int(kMaxHistoryRecords) << QByteArray();
        QTest::newRow("one over") << int(kMaxHistoryRecords) + 1 << QByteArray();
        QTest::newRow("8000 minimal records") << 8000 << QByteArray();
        // The 5 is not an object and would fail the answer if it were read, as the same element
        // does in answer().
        QTest::newRow("an unreadable element past the cap")
            << int(kMaxHistoryRecords) + 1 << QByteArray("5");
    }

    void longListsAreCapped() {
        QFETCH(int, listed);
        QFETCH(QByteArray, pastTheCap);
        QByteArrayList elements;
        // Each record is named after its index, so the first and last cards tell which part of the
        // list was kept. The two colours are included because a record without them is refused.
        for (int i = 0; i < listed; ++i)
            elements << "{\"nombre\":\"" + QByteArray::number(i) +
                            "\",\"colre\":\"0\",\"coldif\":\"0\"}";
        // With one element over the cap, the last one is the first that must not be read.
        if (!pastTheCap.isEmpty())
            elements.last() = pastTheCap;
        AppHarness harness({.start = false,
                            .storedKeys = {{QStringLiteral("usuario"), QStringLiteral("E-204")}},
                            .fakeTransport = true});
        harness.app();
        // The answer is in place before the screen that asks for it is made.
        harness.transport->answers[paths::history] =
            FakeTransport::answered("[" + elements.join(',') + "]");
        auto* screen = new Historial(harness.context(), kDay);
        harness.navigator().pushScreen(screen);
        QTRY_VERIFY(!screen->loading());
        QVERIFY2(harness.errorLines.isEmpty(), qPrintable(harness.errorLines.join('\n')));

        const qsizetype shown = qMin<qsizetype>(listed, kMaxHistoryRecords);
        // records() is complete as soon as loading ends, unlike the cards, which need a further
        // wait. listed() counts the elements of the answer, including those past the cap and the
        // unreadable one.
        QCOMPARE(screen->records().size(), shown);
        QCOMPARE(screen->listed(), qsizetype(listed));
        // A long day's cards come a few at a time.
        QTRY_COMPARE(screen->findChildren<QWidget*>(QStringLiteral("card")).size(), shown);
        const QList<QWidget*> cards = screen->findChildren<QWidget*>(QStringLiteral("card"));
        QCOMPARE(cards.first()->findChild<QLabel*>(QStringLiteral("nombre"))->text(), "0");
        QCOMPARE(cards.last()->findChild<QLabel*>(QStringLiteral("nombre"))->text(),
                 QString::number(shown - 1));
        auto* tooMany = screen->findChild<QLabel*>(QStringLiteral("tooManyRecords"));
        // The line appears only when something was left out: a list of exactly the cap has none.
        QCOMPARE(tooMany != nullptr, listed > kMaxHistoryRecords);
        if (tooMany) {
            QVERIFY(tooMany->isVisible());
            QCOMPARE(tooMany->text(),
                     QStringLiteral("Este día tiene %1 registros; se muestran los primeros %2.")
                         .arg(listed)
                         .arg(kMaxHistoryRecords));
        }
        QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("noRecords")));
    }

    void titleBarFollowsDesign() {
        Fixture f({{QStringLiteral("usuario"), QStringLiteral("E-204")},
                   {QStringLiteral("cfondo"), QStringLiteral("#123456")},
                   {QStringLiteral("ciconos"), QStringLiteral("ff0000")}});
        // Keeps the history waiting, which shows that the bar takes its colours without an answer
        // about the day.
        f.server.on(paths::history).mode = TestHttpServer::Response::NeverAnswer;
        f.open();
        TitleBar* bar = childNamed<TitleBar>(f.screen, "titleBar");
        // Defaults until the design has been read.
        QCOMPARE(bar->backgroundColor(), QColor(0xFF033F75));
        QCOMPARE(bar->iconColor(), QColor(Qt::white));
        // The stored colours are read with or without the #: "#123456" for the background and
        // "ff0000" for the icons. The icon colour needs no wait of its own, as it is in place once
        // the background has changed.
        QTRY_COMPARE(bar->backgroundColor(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(bar->iconColor(), QColor(Qt::red));
        QCOMPARE(bar->leadingButton()->accessibleName(), QStringLiteral("Regresar"));
    }
};

// Supplies the main function with the application object that widgets need. The moc output is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestHistorial)
#include "tst_historial.moc"
