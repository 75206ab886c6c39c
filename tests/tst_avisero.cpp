// The notice board: the notice request after an accepted record, its answers and failures, and
// the Avisero screen that shows a notice above whatever is on top.

#include "app_harness.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "file_watch.h"
#include "registration/avisero.h"
#include "test_http_server.h"
#include "test_pictures.h"
#include "ui/dialog_overlay.h"
#include "ui/image_view.h"
#include "ui/inert_html_view.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <memory>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolButton>
#include <QToolTip>

// Lets the enum travel in a QVariant, which addColumn and QFETCH need for the "mode" column of
// answers_data().
Q_DECLARE_METATYPE(TestHttpServer::Response::Mode)

namespace {
// A picture of one flat colour, so that a test can recognise it on screen by looking for that
// colour.
QByteArray png(const QSize& size, const QColor& colour) {
    return test_pictures::encoded(size, "PNG", colour);
}

// Looks for an exact match and stops at the first one; blended shades at an edge do not count. An
// image without pixels gives false.
bool holdsColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The adjacent literals join into one JSON object. Its respuesta is the text "1", which is what
// makes a notice open.
const QByteArray kNotice =
    R"({"respuesta":"1","coltit":"#FFEB3B","fondotit":"#1E88E5","titulo":"Aviso importante",)"
    R"("mensaje":"<p>Hola <b>equipo</b></p>"})";
} // namespace

// Tests reach the notice screen in two ways: start() sends the real request and lets the answer
// decide, while openNotice() puts a given notice on the stack directly. The stack begins with one
// plain screen, so a depth of 1 means nothing opened. Messages handed to the callback are
// collected in the order they arrive.
class TestAvisero : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void closingTheNoticeLeavesWhatWasBeneath_data();
    void closingTheNoticeLeavesWhatWasBeneath();
    void aFailureMessageOpensAboveTheSuccessMessage();
    void theScreenShowsItsTextsAndColours_data();
    void theScreenShowsItsTextsAndColours();
    void aNoticeWithoutItsTextsStillOpens();
    void theTitleBarTakesTheDesign();
    void linksInTheMessageLeadNowhere();
    void markupNeverOpensALocalFile_data();
    void markupNeverOpensALocalFile();
    void nothingHappensOnceTheScreenIsGone_data();
    void nothingHappensOnceTheScreenIsGone();
    void noticePictures_data();
    void noticePictures();
    void toolTipsNeverComeFromTheMarkup_data();
    void toolTipsNeverComeFromTheMarkup();
    void aNoticePastTheBudgetShowsItsText();

private:
    // The context is the screen the request is made for; an answer that comes when it is gone must
    // have no effect.
    void start(const QString& es, QWidget* context);
    AppContext& ctx() { return harness->context(); }
    Navigator& nav() { return harness->navigator(); }
    Avisero* openNotice(const Notice& shown);

    std::unique_ptr<ServiceServer> server;
    std::unique_ptr<TestHttpServer> httpServer; // pictures over plain http
    // Declared last of the three so that it is destroyed first, while both servers still exist.
    std::unique_ptr<AppHarness> harness;
    // The navigator owns this widget once it is pushed. init() makes a new one for each row.
    QWidget* screen = nullptr;
    QStringList messages;
};

void TestAvisero::initTestCase() {
    // The service is reached over https, so nothing here can work without the test certificate. A
    // failure at this point stops the whole run with its reason.
    QVERIFY2(ServiceServer::tls().isValid(), qPrintable(ServiceServer::tls().error));
}

void TestAvisero::init() {
    // The same test object serves all rows, so texts from the previous row have to be cleared.
    messages.clear();
    server = std::make_unique<ServiceServer>();
    httpServer = std::make_unique<TestHttpServer>();
    // The app is created without starting its usual first screen. The plain widget pushed below
    // stands where a registration screen would be and sends no requests of its own.
    harness = std::make_unique<AppHarness>(
        AppHarness::Options{.start = false, .storedKeys = {{keys::usuario, QStringLiteral("42")}}});
    harness->useServer(*server);
    harness->app();
    screen = new QWidget;
    screen->setObjectName(QStringLiteral("registro"));
    nav().pushScreen(screen);
}

void TestAvisero::cleanup() {
    // The app goes before the servers, so a request still under way ends with the app and not
    // against a server that has been destroyed.
    harness.reset();
    httpServer.reset();
    server.reset();
}

// What a registration screen does right after an accepted record; its mensaje_final opens the
// message dialog.
void TestAvisero::start(const QString& es, QWidget* context) {
    // The callback records the text before it opens the dialog, both in the same call. A test that
    // sees one entry in messages can therefore look for the dialog at once.
    avisero(ctx(), QStringLiteral("42"), es, context, [this](const QString& text) {
        messages << text;
        showModalDialog(nav(), QStringLiteral("Quelvan Desktop"), text, {QStringLiteral("Aceptar")},
                        Navigator::OutsideClick::Ignored);
    });
}

Avisero* TestAvisero::openNotice(const Notice& shown) {
    // The navigator takes over the screen; the returned pointer is good for as long as the notice
    // stays on the stack.
    auto* noticeScreen = new Avisero(ctx(), shown);
    nav().pushFullScreenDialog(noticeScreen);
    return noticeScreen;
}

void TestAvisero::answers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<TestHttpServer::Response::Mode>("mode");
    // The expected first line on the console: the answer's respuesta as text, or a sentinel when
    // the request failed.
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("titulo");  // the noticeScreen's title when one opens, else "-"
    QTest::addColumn<QString>("message"); // the start of the message shown, "" for none

    using R = TestHttpServer::Response;
    const QByteArray json = "application/json; charset=utf-8";
    QTest::newRow("text 1") << 200 << json << kNotice << R::Answer << "1"
                            << "Aviso importante"
                            << "";
    // The same body with status 500 still opens the notice, so the status code does not decide the
    // outcome.
    QTest::newRow("text 1, status 500") << 500 << json << kNotice << R::Answer << "1"
                                        << "Aviso importante"
                                        << "";
    // The byte f3 is ó in Latin-1 but not valid UTF-8 in this place. The header names no charset,
    // and the expected title shows that the text is then read as Latin-1.
    QTest::newRow("latin-1 without charset")
        << 200 << QByteArray("text/html")
        << QByteArray("{\"respuesta\":\"1\",\"titulo\":\"Atenci\xf3n\"}") << R::Answer << "1"
        << QStringLiteral("Atención") << "";
    // The number 1 prints the same as the text "1" but opens no notice: the type counts as well as
    // the value. It is not a failure either, so no message appears.
    QTest::newRow("number 1") << 200 << json << QByteArray(R"({"respuesta":1,"titulo":"x"})")
                              << R::Answer << "1"
                              << "-"
                              << "";
    QTest::newRow("text 0") << 200 << json << QByteArray(R"({"respuesta":"0"})") << R::Answer << "0"
                            << "-"
                            << "";
    // The blank is kept and not trimmed, so "1 " is a different answer from "1" and opens nothing.
    QTest::newRow("1 and a blank")
        << 200 << json << QByteArray(R"({"respuesta":"1 "})") << R::Answer << "1 "
        << "-"
        << "";
    // An object without respuesta is still an accepted answer. The console shows null, and neither
    // a notice nor a message follows.
    QTest::newRow("no respuesta") << 200 << json << QByteArray(R"({"titulo":"x"})") << R::Answer
                                  << "null"
                                  << "-"
                                  << "";
    QTest::newRow("respuesta true")
        << 200 << json << QByteArray(R"({"respuesta":true})") << R::Answer << "true"
        << "-"
        << "";

    const QString error = kHttpConnectionError;
    // An answer that is valid JSON but no object counts as a failure, even with a proper notice
    // inside the list. The message tells the user which type came instead.
    QTest::newRow("a list") << 200 << json << QByteArray(R"([{"respuesta":"1"}])") << R::Answer
                            << error << "-"
                            << "La respuesta del aviso es una lista en lugar de un objeto JSON.";
    QTest::newRow("a number") << 200 << json << QByteArray("1") << R::Answer << error << "-"
                              << "La respuesta del aviso es un número en lugar de un objeto JSON.";
    QTest::newRow("a text") << 200 << json << QByteArray("\"1\"") << R::Answer << error << "-"
                            << "La respuesta del aviso es un texto en lugar de un objeto JSON.";
    QTest::newRow("null") << 200 << json << QByteArray("null") << R::Answer << error << "-"
                          << "La respuesta del aviso es null en lugar de un objeto JSON.";
    // Only the beginning of the message is compared, up to the colon; the parser's own detail
    // after it is left open.
    QTest::newRow("not json") << 200 << json << QByteArray("<html>1</html>") << R::Answer << error
                              << "-"
                              << "La respuesta del aviso no es JSON válido: ";
    QTest::newRow("empty body") << 200 << QByteArray("text/html") << QByteArray() << R::Answer
                                << error << "-"
                                << "La respuesta del aviso no es JSON válido: ";
    // The byte ff cannot occur in UTF-8. Here the header declares utf-8, so there is no falling
    // back to Latin-1 and the answer fails as unreadable.
    QTest::newRow("undecodable utf-8")
        << 200 << json << QByteArray("{\"respuesta\":\"\xff\"}") << R::Answer << error << "-"
        << "La respuesta del aviso no se pudo leer";
    // The star means that some message must appear, with its wording left open, because the text
    // comes from the network layer.
    QTest::newRow("connection closed")
        << 200 << json << QByteArray() << R::CloseImmediately << error << "-"
        << "*";
    // The body would be a good notice if it came whole, so this row shows that a broken answer is
    // not used in part.
    QTest::newRow("broken midway") << 200 << json << kNotice << R::CloseMidway << error << "-"
                                   << "*";
    // The mode has no effect in this row: answers() recognises it by name and closes the server
    // before the request.
    QTest::newRow("refused") << 200 << json << QByteArray() << R::Answer << error << "-"
                             << "*";
    // Here the sentinel on the console and the message for the user are the same text, which
    // answers() allows for at the end.
    QTest::newRow("time-out") << 200 << json << kNotice << R::NeverAnswer << kConnectionTimeout
                              << "-" << kConnectionTimeout;
}

void TestAvisero::answers() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(TestHttpServer::Response::Mode, mode);
    QFETCH(QString, console);
    QFETCH(QString, titulo);
    QFETCH(QString, message);

    // on() gives a reference to the server's stored response, so the assignments below set what
    // the server will send. They have to come before start().
    TestHttpServer::Response& response = server->on(paths::notice);
    response.status = status;
    response.headers = {{"Content-Type", contentType}};
    response.body = body;
    response.mode = mode;
    // The row is found by its name, so renaming it in answers_data() would leave the server open.
    const bool refused = QByteArray(QTest::currentDataTag()) == "refused";
    if (refused)
        server->close();
    // Shortens the wait for the one row that gets no answer; the others keep the normal limit so
    // that a slow machine does not time them out.
    if (mode == TestHttpServer::Response::NeverAnswer)
        ctx().client.setTimeout(std::chrono::milliseconds(300));
    // An overlay still shown from the registration: a failure removes it, an answer leaves it.
    harness->overlay().showLoading();

    start(QStringLiteral("2"), screen);
    // A failure writes what caused it after its sentinel.
    const bool failed = !message.isEmpty();
    // An accepted answer writes one line, a failure two: the sentinel and then the cause. Waiting
    // for the full count also waits for the answer to be handled.
    QTRY_COMPARE(harness->consoleLines.size(), failed ? 2 : 1);
    QCOMPARE(harness->consoleLines.first(), console);

    // A closed server has recorded no request to look at.
    if (!refused) {
        const QList<RecordedRequest> requests = server->requestsTo(paths::notice);
        // The network layer sends a request once more when the connection closes before any
        // byte of an answer.
        if (mode == TestHttpServer::Response::CloseImmediately)
            QVERIFY(requests.size() >= 1 && requests.size() <= 2);
        else
            QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().header("Content-Type"),
                 QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        // The employee number and the value given to start() reach the server as form fields, in
        // this order.
        QCOMPARE(requests.first().body, QByteArray("usuario=42&es=2"));
    }

    QCOMPARE(harness->overlay().isShowing(), !failed);
    if (titulo != QLatin1String("-")) {
        // The plain screen from init() and the notice above it make two.
        QCOMPARE(nav().depth(), 2);
        QCOMPARE(nav().kindAt(1), Navigator::Kind::FullScreenDialog);
        auto* noticeScreen = qobject_cast<Avisero*>(nav().top());
        QVERIFY(noticeScreen);
        QCOMPARE(noticeScreen->notice().titulo, titulo);
        QCOMPARE(childNamed<QLabel>(noticeScreen, "noticeTitle")->text(), titulo);
        QVERIFY(messages.isEmpty());
    } else if (failed) {
        QCOMPARE(messages.size(), 1);
        // The text must be a real explanation: neither blank nor the bare sentinel.
        if (message == QLatin1String("*")) {
            QVERIFY(!messages.first().trimmed().isEmpty());
            QVERIFY(messages.first() != kHttpConnectionError);
        } else {
            QVERIFY2(messages.first().startsWith(message), qPrintable(messages.first()));
        }
        auto* dialog = qobject_cast<ModalDialog*>(nav().top());
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), messages.first());
        // The message says what the console's second line says, but for a time-out's sentinel.
        if (console != kConnectionTimeout)
            QCOMPARE(harness->consoleLines.last(), messages.first());
    } else {
        // An accepted answer that is not the text "1" leaves the stack as it was and tells the
        // user nothing.
        QCOMPARE(nav().depth(), 1);
        QVERIFY(messages.isEmpty());
    }
}

void TestAvisero::closingTheNoticeLeavesWhatWasBeneath_data() {
    QTest::addColumn<QString>("how"); // a click on a control, or a key at the focused control
    QTest::newRow("Cerrar") << "Cerrar";
    QTest::newRow("close mark") << "close mark";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("keypad Enter") << "keypad Enter";
    QTest::newRow("Space") << "Space";
    QTest::newRow("Escape") << "Escape";
}

void TestAvisero::closingTheNoticeLeavesWhatWasBeneath() {
    QFETCH(QString, how);
    server->on(paths::notice).body = kNotice;

    // The registration shows its success message and starts the notice request.
    start(QStringLiteral("1"), screen);
    // The request has been sent, but its answer is handled only when the event loop runs, in the
    // wait below. The success message is therefore on the stack first, at position 1, and the
    // notice opens above it at position 2.
    ModalDialog* success =
        showModalDialog(nav(), QStringLiteral("Quelvan Desktop"),
                        QStringLiteral("Tu Entrada se registró correctamente"),
                        {QStringLiteral("Aceptar")}, Navigator::OutsideClick::Ignored);
    QTRY_VERIFY(qobject_cast<Avisero*>(nav().top()));
    // The pointer turns null when the notice is deleted. That happens in the event loop after
    // closing, so the test waits for it further down before looking at the stack.
    QPointer<Avisero> noticeScreen = qobject_cast<Avisero*>(nav().top());
    QCOMPARE(nav().depth(), 3);
    QCOMPARE(nav().at(1), success);

    // "Cerrar", the page's one button, has the focus.
    QTRY_COMPARE(harness->view.focusWidget(),
                 childNamed<QPushButton>(noticeScreen, "noticeCloseButton"));
    if (how == QLatin1String("Cerrar") || how == QLatin1String("close mark")) {
        // The cast gives both branches of the choice a common type, since the title bar's button
        // and the Cerrar button are of different classes.
        QWidget* control =
            how == QLatin1String("close mark")
                ? static_cast<QWidget*>(
                      childNamed<TitleBar>(noticeScreen, "titleBar")->leadingButton())
                : childNamed<QPushButton>(noticeScreen, "noticeCloseButton");
        QVERIFY(control->isVisible());
        QTest::mouseClick(control, Qt::LeftButton);
    } else {
        // Qt has separate codes for the two keys: Key_Return is the one on the main keyboard and
        // Key_Enter the one on the keypad. Escape is what remains for the last row.
        const Qt::Key key = how == QLatin1String("Enter")          ? Qt::Key_Return
                            : how == QLatin1String("keypad Enter") ? Qt::Key_Enter
                            : how == QLatin1String("Space")        ? Qt::Key_Space
                                                                   : Qt::Key_Escape;
        // The key goes to the focused widget, which the check above has shown to be the Cerrar
        // button, just as real typing would.
        QTest::keyClick(harness->view.focusWidget(), key);
    }
    QTRY_VERIFY(noticeScreen.isNull());
    QCOMPARE(nav().depth(), 2);
    // Closing removes the notice alone: the success message that was beneath it is on top again
    // and still waits for its own button.
    QCOMPARE(nav().top(), success);
    QVERIFY(success->isVisible());
    QVERIFY(messages.isEmpty());
}

void TestAvisero::aFailureMessageOpensAboveTheSuccessMessage() {
    // An empty list is valid JSON but not an object, so the request fails in the same way as the
    // "a list" row of answers_data().
    server->on(paths::notice).body = "[]";
    start(QStringLiteral("1"), screen);
    ModalDialog* success =
        showModalDialog(nav(), QStringLiteral("Quelvan Desktop"),
                        QStringLiteral("Tu Entrada se registró correctamente"),
                        {QStringLiteral("Aceptar")}, Navigator::OutsideClick::Ignored);
    QTRY_COMPARE(messages.size(), 1);
    // From the bottom: the plain screen, the success message and the failure message. The failure
    // neither replaces nor closes the message of the accepted record.
    QCOMPARE(nav().depth(), 3);
    QCOMPARE(nav().at(1), success);
    QCOMPARE(qobject_cast<ModalDialog*>(nav().top())->text(), messages.first());
}

void TestAvisero::theScreenShowsItsTextsAndColours_data() {
    // The first two columns are the texts as the service sends them, the last two the colours that
    // must come out, fallbacks included.
    QTest::addColumn<QString>("coltit");
    QTest::addColumn<QString>("fondotit");
    QTest::addColumn<QColor>("title");
    QTest::addColumn<QColor>("band");

    QTest::newRow("#RRGGBB") << "#FFEB3B"
                             << "#1E88E5" << QColor(0xFFFFEB3B) << QColor(0xFF1E88E5);
    QTest::newRow("without #") << "FFFFFF"
                               << "1E88E5" << QColor(Qt::white) << QColor(0xFF1E88E5);
    // Each # is dropped wherever it stands: "#FF#EB3B#" becomes FFEB3B and "1E#88E5" becomes
    // 1E88E5.
    QTest::newRow("# anywhere") << "#FF#EB3B#"
                                << "1E#88E5" << QColor(0xFFFFEB3B) << QColor(0xFF1E88E5);
    // Without colours the title is white on 033F75, the same pair that unreadable values fall back
    // to.
    QTest::newRow("absent") << ""
                            << "" << QColor(Qt::white) << QColor(0xFF033F75);
    // One wrong character is enough: "#1E88EG" has five good digits and a G, and the whole value
    // is dropped in favour of the default.
    QTest::newRow("not hexadecimal") << "amarillo"
                                     << "#1E88EG" << QColor(Qt::white) << QColor(0xFF033F75);
}

void TestAvisero::theScreenShowsItsTextsAndColours() {
    QFETCH(QString, coltit);
    QFETCH(QString, fondotit);
    QFETCH(QColor, title);
    QFETCH(QColor, band);

    const QString mensaje = QStringLiteral("<p>Hoy hay <b>junta</b> a las 10</p>");
    Avisero* noticeScreen =
        openNotice({coltit, fondotit, QStringLiteral("Aviso <b>importante</b>"), mensaje});
    QTRY_VERIFY(noticeScreen->isVisible());

    QCOMPARE(noticeScreen->titleColor(), title);
    QCOMPARE(noticeScreen->titleBackground(), band);
    QLabel* titleBand = childNamed<QLabel>(noticeScreen, "noticeTitle");
    QCOMPARE(titleBand->text(), QStringLiteral("Aviso <b>importante</b>")); // plain text, as given
    QCOMPARE(titleBand->textFormat(), Qt::PlainText);
    QCOMPARE(titleBand->font().family(), QStringLiteral("rregular"));
    QCOMPARE(titleBand->font().pixelSize(), 20);
    QVERIFY(titleBand->alignment() & Qt::AlignHCenter);
    // The band is checked on the drawn pixels. The point (2, 2) lies in the corner, clear of the
    // centred text, so it shows the background alone.
    const QImage drawn = titleBand->grab().toImage();
    QCOMPARE(QColor(drawn.pixel(2, 2)), band);
    QCOMPARE(titleBand->palette().color(QPalette::WindowText), title);

    InertHtmlView* view = childNamed<InertHtmlView>(noticeScreen, "noticeMessage");
    // The tags are gone from the plain text while the bold weight survives in the HTML, which
    // together show that the message was read as markup. The title above, with similar tags, keeps
    // them as characters.
    QCOMPARE(view->toPlainText(), QStringLiteral("Hoy hay junta a las 10"));
    QVERIFY(view->toHtml().contains(QStringLiteral("font-weight:700")));
    QCOMPARE(view->font().family(), QStringLiteral("rregular"));
    QCOMPARE(view->font().pixelSize(), 16);

    QPushButton* closeButton = childNamed<QPushButton>(noticeScreen, "noticeCloseButton");
    QCOMPARE(closeButton->text(), QStringLiteral("Cerrar"));
    QCOMPARE(closeButton->font().pixelSize(), 16);
    QCOMPARE(closeButton->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

void TestAvisero::aNoticeWithoutItsTextsStillOpens() {
    // The colours and the title are a number, a null and a list instead of texts, and the message
    // is absent. Each is treated as not given, and none of them stops the notice, since respuesta
    // is still the text "1".
    server->on(paths::notice).body =
        R"({"respuesta":"1","coltit":5,"fondotit":null,"titulo":["x"]})";
    start(QStringLiteral("1"), screen);
    QTRY_VERIFY(qobject_cast<Avisero*>(nav().top()));
    auto* noticeScreen = qobject_cast<Avisero*>(nav().top());
    // The list's "x" is not taken out and shown: the title stays empty.
    QCOMPARE(childNamed<QLabel>(noticeScreen, "noticeTitle")->text(), QString());
    QCOMPARE(childNamed<InertHtmlView>(noticeScreen, "noticeMessage")->toPlainText(), QString());
    QCOMPARE(noticeScreen->titleColor(), QColor(Qt::white));
    QCOMPARE(noticeScreen->titleBackground(), QColor(0xFF033F75));
    QVERIFY(childNamed<QPushButton>(noticeScreen, "noticeCloseButton")->isVisible());
}

void TestAvisero::theTitleBarTakesTheDesign() {
    // The design is stored before the notice is made, because the screen reads it by itself after
    // opening. One colour has its # and the other has none; both forms must work.
    harness->preferences->write(keys::cfondo, QStringLiteral("#112233"));
    harness->preferences->write(keys::ciconos, QStringLiteral("FF0000"));
    harness->preferences->write(keys::imglogo, QStringLiteral("imagenes/logo.png"));

    Avisero* noticeScreen = openNotice({});
    // The spy is connected before control returns to the event loop, so the signal cannot slip
    // past. For the same reason the checks that follow still see the defaults.
    QSignalSpy applied(noticeScreen, &Avisero::designApplied);
    // Before the design is read: the defaults and the built-in logo.
    QCOMPARE(childNamed<TitleBar>(noticeScreen, "titleBar")->backgroundColor(), QColor(0xFF033F75));
    QCOMPARE(childNamed<TitleBar>(noticeScreen, "titleBar")->iconColor(), QColor(Qt::white));
    // Fails if the signal does not come within the spy's default time. The checks after it depend
    // on the design being in place.
    QVERIFY(applied.wait());
    // The stored "#112233" is kept as the text "0xff112233", with full opacity in front.
    QCOMPARE(noticeScreen->cfondo(), QStringLiteral("0xff112233"));
    QCOMPARE(childNamed<TitleBar>(noticeScreen, "titleBar")->backgroundColor(), QColor(0xFF112233));
    QCOMPARE(childNamed<TitleBar>(noticeScreen, "titleBar")->iconColor(), QColor(0xFFFF0000));
    // A logo path was stored, yet when the design is applied the bar still shows the built-in
    // picture.
    QCOMPARE(childNamed<TitleBar>(noticeScreen, "titleBar")->logo()->source(),
             QStringLiteral(":/assets/logo.png"));
    QCOMPARE(childNamed<TitleBar>(noticeScreen, "titleBar")->leadingButton()->accessibleName(),
             QStringLiteral("Cerrar"));
}

void TestAvisero::linksInTheMessageLeadNowhere() {
    Avisero* noticeScreen =
        openNotice({QStringLiteral("#000000"), QStringLiteral("#FFFFFF"), QStringLiteral("Enlace"),
                    QStringLiteral("<a href=\"https://example.com/x\">Abrir la "
                                   "pagina de descuentos del personal</a>")});
    QTRY_VERIFY(childNamed<InertHtmlView>(noticeScreen, "noticeMessage")->isVisible());
    InertHtmlView* view = childNamed<InertHtmlView>(noticeScreen, "noticeMessage");
    // The address is still in the document. The test is therefore about the link not being
    // followed, not about its being stripped from the markup.
    QVERIFY(view->toHtml().contains(QStringLiteral("href=\"https://example.com/x\"")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, view->height() / 2));
    // Return is tried as well as the click, since a text view can follow a link from the keyboard
    // too.
    QTest::keyClick(view, Qt::Key_Return);
    // The harness's opener records each address the app would hand to the system, so an empty list
    // means that none was.
    QVERIFY(harness->urlOpener.opened.isEmpty());
    QCOMPARE(nav().top(), noticeScreen);
}

void TestAvisero::markupNeverOpensALocalFile_data() {
    QTest::addColumn<QString>("markup"); // %1: a folder with a picture and a named pipe
    QTest::addColumn<QString>("source"); // the address the markup names, %1 as above
    QTest::newRow("picture by path") << R"(<img src="%1/foto.png">)"
                                     << "%1/foto.png";
    QTest::newRow("picture by file address") << R"(<img src="file://%1/foto.png">)"
                                             << "file://%1/foto.png";
    QTest::newRow("named pipe by path") << R"(<img src="%1/tubo">)"
                                        << "%1/tubo";
    QTest::newRow("named pipe by file address") << R"(<img src="file://%1/tubo">)"
                                                << "file://%1/tubo";
    // A style sheet and a table background are not pictures of the document, so these rows leave
    // the source empty and the picture check is skipped for them.
    QTest::newRow("style sheet") << R"(<link rel="stylesheet" href="%1/tubo">)"
                                 << "";
    QTest::newRow("table background")
        << R"(<table background="%1/foto.png"><tr><td>x</td></tr></table>)"
        << "";
    // The app's own resources are refused too: markup from the service may not name any local
    // source, even one built into the program.
    QTest::newRow("app resource") << R"(<img src="qrc:/assets/logo.png">)"
                                  << "qrc:/assets/logo.png";
}

// Markup in the notice that names local files loads none of them: no file is opened (the watch
// would see it, and a named pipe would freeze the app), the text stays readable.
void TestAvisero::markupNeverOpensALocalFile() {
    QFETCH(QString, markup);
    QFETCH(QString, source);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder.filePath(QStringLiteral("foto.png"))));
    QVERIFY(makeNamedPipe(folder.filePath(QStringLiteral("tubo"))));
    // The watch starts after the picture and the pipe have been made; writing them earlier in its
    // sight could be counted as opening them.
    FileWatch watch(folder.path());
    QVERIFY(watch.isValid());

    markup.replace(QStringLiteral("%1"), folder.path());
    source.replace(QStringLiteral("%1"), folder.path());
    // A plain paragraph goes in front of the markup under test, to show later that the rest of the
    // message survived.
    const QString mensaje = QStringLiteral("<p>Aviso legible</p>") + markup;
    Avisero* noticeScreen = openNotice({QString(), QString(), QStringLiteral("Título"), mensaje});
    QTRY_VERIFY(childNamed<InertHtmlView>(noticeScreen, "noticeMessage")->isVisible());
    noticeScreen->grab(); // lays out and paints the message, pictures included

    // This has to come after grab(): before the message is laid out and painted, a picture might
    // simply not have been asked for yet.
    QCOMPARE(watch.opened(), QStringList());
    QVERIFY(childNamed<InertHtmlView>(noticeScreen, "noticeMessage")
                ->toPlainText()
                .contains(QStringLiteral("Aviso legible")));
    if (!source.isEmpty()) {
        // Asks the document for the picture under the very address in the markup. The answer is a
        // single blank pixel, which cannot be the 8 by 8 picture in the folder.
        const QVariant loaded = childNamed<InertHtmlView>(noticeScreen, "noticeMessage")
                                    ->document()
                                    ->resource(QTextDocument::ImageResource, QUrl(source));
        QCOMPARE(loaded.value<QImage>().size(), QSize(1, 1));
    }
    QCOMPARE(nav().top(), noticeScreen);
}

void TestAvisero::nothingHappensOnceTheScreenIsGone_data() {
    QTest::addColumn<QByteArray>("body");
    // The screen is deleted, or only off the stack: the stack deletes a screen it drops once
    // control returns to the event loop, and an answer may come in between.
    QTest::addColumn<bool>("deleted");
    QTest::newRow("a notice, screen deleted") << kNotice << true;
    QTest::newRow("a failure, screen deleted") << QByteArray("[]") << true;
    QTest::newRow("a notice, screen off the stack") << kNotice << false;
    QTest::newRow("a failure, screen off the stack") << QByteArray("[]") << false;
}

void TestAvisero::nothingHappensOnceTheScreenIsGone() {
    QFETCH(QByteArray, body);
    QFETCH(bool, deleted);
    server->on(paths::notice).body = body;
    // The delay leaves time for the screen to go while the request is still under way.
    server->on(paths::notice).delayMs = 100;
    // An answer that is dropped leaves nothing to see on screen or console, so the end of the
    // request is followed at the transport instead.
    QSignalSpy finished(&ctx().client.transport(), &HttpTransport::requestEnded);
    // Connected after init() has pushed its screen, so that push is not counted and the expected
    // number is 0.
    QSignalSpy changed(&nav(), &Navigator::changed);

    // This widget is never pushed. When the row does not delete it, it stays alive to the end of
    // the test and is merely absent from the stack.
    auto gone = std::make_unique<QWidget>();
    start(QStringLiteral("1"), gone.get());
    if (deleted)
        gone.reset();
    // The answer arrives after the screen is gone.
    QVERIFY(finished.wait());

    // A later request from a screen that is still there is answered and writes its own line:
    // whatever the first answer could have caused would have happened before.
    server->on(paths::notice) = TestHttpServer::Response{};
    // The response has just been replaced by a fresh one, which also clears the delay. The text
    // "0" opens nothing, so a change in the stack could come only from the first answer.
    server->on(paths::notice).body = R"({"respuesta":"0"})";
    start(QStringLiteral("1"), screen);
    // The whole list is compared: a line written by the first answer would stand before this one
    // and fail the test.
    QTRY_COMPARE(harness->consoleLines, QStringList{QStringLiteral("0")});
    QCOMPARE(server->requestsTo(paths::notice).size(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(nav().depth(), 1);
    QVERIFY(messages.isEmpty());
}

void TestAvisero::noticePictures_data() {
    // %1: a plain http server, %2: the service's https server, %3: a folder with a picture.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("picture"); // what the servers hold at /aviso.png
    QTest::addColumn<int>("delayMs");
    // Handed to the image loader: fetched over http(s), or decoded from the markup's data.
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("shown");

    const QByteArray red = png({40, 20}, Qt::red);
    // The columns "requested" and "shown" differ when the loader is given an address but no
    // picture comes of it, as in the plain http row.
    QTest::newRow("https") << "%2/aviso.png" << red << 0 << true << true;
    QTest::newRow("https, late") << "%2/aviso.png" << red << 300 << true << true;
    // Plain HTTP is off: the loader is handed the address, and nothing is fetched over http.
    QTest::newRow("http") << "%1/aviso.png" << red << 0 << true << false;
    QTest::newRow("file") << "file://%3/foto.png" << red << 0 << false << false;
    QTest::newRow("qrc") << "qrc:/assets/logo.png" << red << 0 << false << false;
    QTest::newRow("bare path") << "%3/foto.png" << red << 0 << false << false;
    // A relative address is not completed with the service's address; it stays blank like a local
    // path.
    QTest::newRow("relative path") << "aviso.png" << red << 0 << false << false;
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,") +
                                 QString::fromLatin1(red.toBase64())
                          << red << 0 << true << true;
    // The data claims to be a PNG but holds an SVG. It is turned away before it reaches the
    // loader, so no result is reported for it.
    QTest::newRow("data, an svg")
        << QStringLiteral("data:image/png;base64,") +
               QString::fromLatin1(
                   QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                              "height=\"20\"><rect width=\"40\" height=\"20\" fill=\"red\"/></svg>")
                       .toBase64())
        << red << 0 << false << false;
    // A real PNG, so the loader does receive it, but 4097 pixels across is more than is accepted:
    // a result comes, and it is a refusal.
    QTest::newRow("data, too many pixels")
        << QStringLiteral("data:image/png;base64,") +
               QString::fromLatin1(png({4097, 4}, Qt::red).toBase64())
        << red << 0 << true << false;
    QByteArray heavy = red;
    // The padding makes the total exactly one byte more than the limit: the picture's own size
    // plus the limit minus that size plus one. The zeros come after the end of a valid PNG, so the
    // size is the one thing that changes.
    heavy.append(int(ServiceClient::kMaxImageBytes - red.size() + 1), '\0');
    QTest::newRow("too large") << "%1/aviso.png" << heavy << 0 << true << false;
    QTest::newRow("too many pixels")
        << "%1/aviso.png" << png({4097, 4}, Qt::red) << 0 << true << false;
    QTest::newRow("an svg") << "%1/aviso.png"
                            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" "
                                          "height=\"20\"><rect width=\"40\" height=\"20\" "
                                          "fill=\"red\"/></svg>")
                            << 0 << true << false;
}

// A notice's pictures: over https (http only with plain HTTP on) through the app's image
// loader, or as data: in the markup decoded by it, shown in place once they arrive; any other
// source stays blank and is never opened. The text never waits for them. A blue picture over
// https closes each notice, so that its arrival tells the others have had their turn.
void TestAvisero::noticePictures() {
    QFETCH(QString, source);
    QFETCH(QByteArray, picture);
    QFETCH(int, delayMs);
    QFETCH(bool, requested);
    QFETCH(bool, shown);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage local(40, 20, QImage::Format_RGB32);
    local.fill(Qt::red);
    QVERIFY(local.save(folder.filePath(QStringLiteral("foto.png"))));
    // Begins after the local picture is saved, so that saving it is not recorded as an opening.
    FileWatch watch(folder.path());
    QVERIFY(watch.isValid());
    // Both servers hold the same picture, so whether it is asked for does not depend on which one
    // the row names. The cast gives the list one pointer type.
    for (TestHttpServer* each : {static_cast<TestHttpServer*>(server.get()), httpServer.get()}) {
        each->on(QStringLiteral("/aviso.png")).body = picture;
        each->on(QStringLiteral("/aviso.png")).delayMs = delayMs;
        each->on(QStringLiteral("/fin.png")).body = png({10, 10}, Qt::blue);
    }
    // Takes the slash off the end of the server's address, because the rows put their own after
    // the placeholder.
    auto root = [](const TestHttpServer& s) {
        return s.url(QString()).toString(QUrl::StripTrailingSlash);
    };
    // Rows with data: pass through unchanged, since Base64 text has no percent sign.
    source.replace(QStringLiteral("%1"), root(*httpServer))
        .replace(QStringLiteral("%2"), root(*server))
        .replace(QStringLiteral("%3"), folder.path());
    const QString last = root(*server) + QStringLiteral("/fin.png");
    // Both values are filled in by a single arg() call, so a percent sign inside the first cannot
    // be mistaken for the second placeholder.
    const QString mensaje = QStringLiteral("<p>Texto del aviso</p><p><img src=\"%1\"></p>"
                                           "<p><img src=\"%2\"></p>")
                                .arg(source, last);

    Avisero* noticeScreen = openNotice({QString(), QString(), QStringLiteral("Título"), mensaje});
    InertHtmlView* view = childNamed<InertHtmlView>(noticeScreen, "noticeMessage");
    // Connected before the event loop runs again, so no result of a picture load is missed.
    QSignalSpy loaded(view, &InertHtmlView::pictureLoaded);
    // The text is there before any picture.
    QCOMPARE(view->toPlainText().left(15), QStringLiteral("Texto del aviso"));
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(loaded.size(), 0);

    const bool data = source.startsWith(QStringLiteral("data:"));
    // Each picture handed to the loader reports once, whether it worked or not, and the blue one
    // always does. That makes two results for a requested source and one for a source that was
    // refused beforehand.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), requested ? 2 : 1, 20000);
    const int requests = int(httpServer->requestsTo(QStringLiteral("/aviso.png")).size() +
                             server->requestsTo(QStringLiteral("/aviso.png")).size());
    // Only the https rows reach a server, once each. A plain http source is requested in the
    // markup but gives 0 here, and so does data:, which needs no server.
    QCOMPARE(requests, requested && !data && source.startsWith(QLatin1String("https")) ? 1 : 0);
    // One picture after another, in the markup's order: a late one too arrives before the last.
    if (requested)
        QVERIFY(loaded.first().at(0).toUrl() != QUrl(last));
    // Each signal carries the address and whether the picture could be shown. The blue one must
    // succeed in all rows, the other as its row says.
    for (const QList<QVariant>& each : loaded) {
        const bool isLast = each.at(0).toUrl() == QUrl(last);
        QCOMPARE(each.at(1).toBool(), isLast || shown);
    }
    // Drawn in place: the red picture shows between the text and the blue one.
    QTRY_VERIFY(holdsColour(view->grab().toImage(), Qt::blue));
    // Taken once the blue picture has been drawn. The red one comes before it, so if no red is
    // visible by now, it was refused and is not just late.
    const QImage drawn = view->grab().toImage();
    QCOMPARE(holdsColour(drawn, Qt::red), shown);
    QCOMPARE(watch.opened(), QStringList());
}

void TestAvisero::toolTipsNeverComeFromTheMarkup_data() {
    QTest::addColumn<QString>("markup"); // %1: a local picture's path
    // Forty wide letters make a line long enough for a point 20 pixels in from its start to lie on
    // the text that carries the title.
    const QString text(40, u'X');
    QTest::newRow("title on text") << "<p><span title=\"<img src='%1'>\">" + text + "</span></p>";
    QTest::newRow("title on a link")
        << "<p><a href=\"https://example.com/\" title=\"<img src='%1'>\">" + text + "</a></p>";
    QTest::newRow("title on a paragraph") << "<p title=\"<img src='%1'>\">" + text + "</p>";
    // Here the title has no quotes around it, so a real space would end it. The references turn
    // into the same img tag once the markup is read, in case the unquoted form is handled
    // differently.
    QTest::newRow("title on bold text, unquoted, in references")
        << "<p><b title=&lt;img&#32;src=%1&gt;>" + text + "</b></p>";
}

// A tool tip would be rich text, whose pictures Qt loads from the files they name: the notice
// view shows none, whatever its markup says, nor any "what's this".
void TestAvisero::toolTipsNeverComeFromTheMarkup() {
    QFETCH(QString, markup);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QImage local(8, 8, QImage::Format_RGB32);
    local.fill(Qt::red);
    QVERIFY(local.save(folder.filePath(QStringLiteral("foto.png"))));
    // Set up after the picture is written, so that any opening it records comes from the view.
    FileWatch watch(folder.path());
    QVERIFY(watch.isValid());

    markup.replace(QStringLiteral("%1"), folder.filePath(QStringLiteral("foto.png")));
    Avisero* noticeScreen = openNotice({QString(), QString(), QStringLiteral("Título"), markup});
    InertHtmlView* view = childNamed<InertHtmlView>(noticeScreen, "noticeMessage");
    QTRY_VERIFY(view->isVisible());
    // The pointer rests on the text, over the view and over its viewport.
    const QPoint at(view->cursorRect(view->textCursor()).center() + QPoint(20, 0));
    // In a scrolling view the pointer is normally over the viewport, which gets the event first.
    // The view is tried on its own too, as either could answer.
    for (QWidget* target : {static_cast<QWidget*>(view->viewport()), static_cast<QWidget*>(view)}) {
        for (QEvent::Type type : {QEvent::ToolTip, QEvent::WhatsThis}) {
            // The event is made by hand, so the test need not wait for Qt's hover delay.
            // sendEvent() delivers it before returning, and the checks can follow straight away.
            QHelpEvent help(type, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &help);
        }
    }
    // Drawing a tool tip with the picture would open the file. Together with the two checks below,
    // this covers a tip that is shown and one that was only prepared.
    QCOMPARE(watch.opened(), QStringList());
    QVERIFY(!QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString());
}

// Markup past the budget (here, tables nested fourteen deep, 733 bytes that took Qt over a
// second to lay out) keeps the formatted part that fits, and shows the rest as its text, plain.
void TestAvisero::aNoticePastTheBudgetShowsItsText() {
    QString mensaje = QStringLiteral("Aviso anidado");
    // Each pass wraps the whole message so far in one more table, so the text ends up innermost,
    // below all fourteen.
    for (int i = 0; i < 14; ++i)
        mensaje = QStringLiteral("<table border=1><tr><td>%1</td></tr></table>").arg(mensaje);
    // The heading goes in front of the tables, so it falls in the part that still fits and must
    // keep its formatting.
    mensaje = QStringLiteral("<h1 style=\"color:#c00000\">Turnos</h1>") + mensaje;
    Avisero* noticeScreen = openNotice({QString(), QString(), QStringLiteral("Título"), mensaje});
    InertHtmlView* view = childNamed<InertHtmlView>(noticeScreen, "noticeMessage");
    QVERIFY(view->isCut());
    // The beginning and the innermost text are both there: cutting the formatting does not cut the
    // words.
    QVERIFY(view->toPlainText().startsWith(QStringLiteral("Turnos")));
    QVERIFY(view->toPlainText().trimmed().endsWith(QStringLiteral("Aviso anidado")));
    // find() returns a cursor with the word selected, and its character format is that of the
    // heading. The colour shows that the part before the cut was not flattened to plain text.
    QTextCursor heading = view->document()->find(QStringLiteral("Turnos"));
    QCOMPARE(heading.charFormat().foreground().color(), QColor(0xc0, 0x00, 0x00));
    // Goes down from each outer table through the first frame inside it, counting one per level.
    // value(0) gives nullptr where there is no inner frame, and that ends the descent.
    int tables = 0;
    for (QTextFrame* frame : view->document()->rootFrame()->childFrames())
        for (; frame; frame = frame->childFrames().value(0))
            ++tables;
    // Exactly the limit: the formatted part goes as deep as is allowed, and the remaining levels
    // appear as text.
    QCOMPARE(tables, notice_markup::kMaxTableNesting);
    QTRY_VERIFY(view->isVisible());
}

// The widgets, fonts and tool tips used above need the QApplication that this main() creates.
QTEST_MAIN(TestAvisero)
#include "tst_avisero.moc"
