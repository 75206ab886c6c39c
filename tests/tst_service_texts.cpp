// The service's plain texts within their budget: the cut itself (text_budget::fit), and each
// place that shows a text of the service, given one of 1 MiB: the text is shown cut, ending in
// "…", and the page's controls stay within the window.

#include "app_harness.h"
#include "core/preference_keys.h"
#include "core/service_client.h"
#include "information/historial.h"
#include "registration/avisero.h"
#include "registration/image_button.h"
#include "registration/registration_screen.h"
#include "registration/registration_view.h"
#include "ui/measured_label.h"
#include "ui/modal_dialog.h"
#include "ui/navigator.h"
#include "ui/text_budget.h"
#include "widget_lookup.h"

#include <functional>
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// 1 << 20 is 1048576. The long texts below are filled to this less 4096, that is 1044480, counted
// in characters and not in UTF-8 bytes.
constexpr qsizetype kMiB = qsizetype(1) << 20;
const QChar kEllipsis(0x2026);

// Repeats `unit` until `size` is reached, then cuts the surplus, so the last copy may be partial:
// "palabra " filled to 60 takes eight copies, 64 characters, and ends in "pala". `unit` must not
// be empty when `size` is above zero, or the loop never ends.
QString filled(const QString& unit, qsizetype size) {
    QString out;
    // The last copy can overshoot `size` by up to one character less than a unit, so this room
    // spares the text of about a million characters a reallocation as it grows.
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    out.truncate(size);
    return out;
}

// Takes its argument by value because `remove` edits in place; the caller's text keeps its break
// opportunities.
QString withoutBreaks(QString text) {
    return text.remove(QChar(text_budget::kBreakOpportunity));
}

QByteArray compact(const QJsonDocument& document) {
    return document.toJson(QJsonDocument::Compact);
}

// The most characters `fit` gives for `limits`: the weight in letters, its break opportunities
// and the "…".
qsizetype bound(text_budget::Limits limits) {
    // Integer division gives one break opportunity per full run: a weight of 100 with a run of 24
    // allows 100 + 4 + 1 = 105 characters. Letters that weigh more than 1 only make the real text
    // shorter, so this stays an upper limit.
    return limits.weight + limits.weight / limits.run + 1;
}

// Stored keys for the places that open the registration screen by its route, without passing
// through the sign-in.
const QList<QPair<QString, QString>> kSinNada = {
    {QStringLiteral("usuario"), QStringLiteral("E-204")},
    {QStringLiteral("tipo_checador"), QStringLiteral("4")},
    {QStringLiteral("sucursal"), QStringLiteral("3")},
};

// Null when the top screen is not a dialog, which lets the waits below use the result as their
// condition. Ask again after each wait instead of keeping the pointer, since one dialog can take
// the place of another on top.
ModalDialog* topDialog(Navigator& navigator) {
    return qobject_cast<ModalDialog*>(navigator.top());
}

// Searches all descendants for an exact text and returns null when none is visible yet, so it can
// be polled. `in` itself must not be null.
QAbstractButton* visibleButton(QWidget* in, const QString& text) {
    for (QAbstractButton* button : in->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// How a place comes to show the hostile text: the stored keys, the service's answers, and the
// steps from the app's start until the page is on top.
struct Place {
    // Given to the harness when it is constructed, so these keys are there before any step of
    // `open` runs.
    QList<QPair<QString, QString>> stored;
    // Maps each service path to the body it answers with, built around the long text of the
    // current row.
    std::function<QHash<QString, QByteArray>(const QString& text)> answers;
    std::function<bool(AppHarness&)> open; // false: a step failed
    // The budget this place is held to. The test derives from it both the greatest length and the
    // number of lines a shown text may have.
    text_budget::Limits limits;
};

// Starts the app, waits for the "Ingresar" button and clicks it. True means only that the click
// was made: the answer may still be on its way, so callers wait for what it brings.
bool signIn(AppHarness& harness) {
    harness.app().start();
    QAbstractButton* button = nullptr;
    if (!QTest::qWaitFor([&] {
            // The condition also stores the button it finds, so the click below uses the very one
            // that ended the wait.
            return (button = visibleButton(harness.navigator().top(), QStringLiteral("Ingresar")));
        }))
        return false;
    button->click();
    return true;
}

// Mode "4": "Entrada", then "Aceptar" in the confirmation.
bool record(AppHarness& harness) {
    harness.app();
    auto* screen = qobject_cast<RegistrationScreen*>(harness.navigator().replaceRoute("/sinnada"));
    // The route gives the screen before its entry button necessarily exists, so the button is
    // awaited before it is looked up and clicked.
    if (!screen || !QTest::qWaitFor([&] { return screen->findChild<ImageButton*>("entryButton"); }))
        return false;
    childNamed<ImageButton>(screen, QStringLiteral("entryButton"))->click();
    if (!QTest::qWaitFor([&] { return topDialog(harness.navigator()); }))
        return false;
    // Accepts the confirmation and returns at once. The confirmation may still be on top at that
    // moment, so a caller that waits for another dialog has to tell the two apart.
    topDialog(harness.navigator())->button(0)->click();
    return true;
}

using Answers = QHash<QString, QByteArray>;

// The dialogs and the notice, which a sign-in or a record brings.
void addAnsweredPlaces(QHash<QString, Place>& all) {
    // The whole body of the answer is the long text, with nothing stored beforehand, and the place
    // is reached once a dialog is on top.
    all.insert("sign-in refusal", {{},
                                   [](const QString& text) {
                                       return Answers{{paths::signIn, text.toUtf8()}};
                                   },
                                   [](AppHarness& harness) {
                                       return signIn(harness) && QTest::qWaitFor([&] {
                                                  return topDialog(harness.navigator());
                                              });
                                   },
                                   text_budget::kDialog});
    all.insert("record answer", {kSinNada,
                                 [](const QString& text) {
                                     return Answers{{paths::uploadMedia, text.toUtf8()}};
                                 },
                                 [](AppHarness& harness) {
                                     // Waiting for just any dialog could end on the confirmation
                                     // that `record` has accepted. That one has a second button,
                                     // so the wait goes on until the dialog on top has none at
                                     // index 1.
                                     return record(harness) && QTest::qWaitFor([&] {
                                                return topDialog(harness.navigator()) &&
                                                       !topDialog(harness.navigator())->button(1);
                                            });
                                 },
                                 text_budget::kDialog});
    all.insert("notice title",
               {kSinNada,
                [](const QString& text) {
                    // Only the title is long; the message stays short, so the texts found on the
                    // page are held to the title's budget alone.
                    const QJsonObject notice{{"respuesta", "1"},
                                             {"coltit", "#FFFFFF"},
                                             {"fondotit", "#1E88E5"},
                                             {"titulo", text},
                                             {"mensaje", "<p>Hola</p>"}};
                    // Two answers are needed in turn: the upload is answered "1", and the notice
                    // is then fetched from its own path.
                    return Answers{{paths::uploadMedia, "1"},
                                   {paths::notice, compact(QJsonDocument(notice))}};
                },
                [](AppHarness& harness) {
                    return record(harness) && QTest::qWaitFor([&] {
                               return qobject_cast<Avisero*>(harness.navigator().top());
                           });
                },
                text_budget::kTitle});
}

// The pages that ask for their texts, or read them stored.
void addPagePlaces(QHash<QString, Place>& all) {
    all.insert("profile fields",
               {{{QStringLiteral("usuario"), QStringLiteral("E-204")}},
                [](const QString& text) {
                    QJsonObject profile;
                    // The eleven fields share the text's length: 1044480 / 11 gives 94952
                    // characters each, so the whole answer stays near the size of one long text.
                    // Each piece starts as the text does, which is how `shownTexts` recognises it.
                    for (const char* key :
                         {"imagen", "nombre", "idquelvan", "puesto", "correo", "telmovil",
                          "telfijo", "pais", "estado", "ciudad", "direccion"})
                        profile.insert(QLatin1String(key), text.left(text.size() / 11));
                    return Answers{{paths::profileData, compact(QJsonDocument(profile))}};
                },
                [](AppHarness& harness) {
                    harness.app();
                    // An empty screen goes underneath first, so the profile is pushed over another
                    // screen and is not the only one.
                    harness.navigator().pushScreen(new QWidget);
                    // Succeeds as soon as the route gives a screen, without waiting for the
                    // profile's data; the test itself waits for the text to appear.
                    return harness.navigator().pushRoute(QStringLiteral("/perfil")) != nullptr;
                },
                text_budget::kField});
    all.insert("branch name on its card",
               {{},
                [](const QString& text) {
                    // The answer is a list of eleven fields joined by "##". The last one starts
                    // with the branch name, followed by "**4**3---". None of the long texts
                    // contains "#" or "*", so they cannot shift the fields.
                    const QStringList fields = {"1", "E-204",           {}, {}, {}, {}, {}, {}, "1",
                                                "1", text + "**4**3---"};
                    return Answers{{paths::signIn, fields.join("##").toUtf8()}};
                },
                [](AppHarness& harness) { return signIn(harness); },
                text_budget::kName});
    // The service answers nothing here. The long name comes from the stored key `nsucursal`, which
    // the test adds itself because this list is built before the row's text is known.
    all.insert("branch name on the registration screen",
               {kSinNada, [](const QString&) { return Answers{}; },
                [](AppHarness& harness) {
                    harness.app();
                    auto* screen = qobject_cast<RegistrationScreen*>(
                        harness.navigator().replaceRoute("/sinnada"));
                    return screen && QTest::qWaitFor([&] {
                               return screen->findChild<ImageButton*>("entryButton");
                           });
                },
                text_budget::kName});
    all.insert("history record",
               {{{QStringLiteral("usuario"), QStringLiteral("E-204")}},
                [](const QString& text) {
                    QJsonObject record{{"colre", "#C62828"}, {"coldif", "#2E7D32"}};
                    // Seven fields get an eighth of the text each, 130560 characters, so together
                    // they stay below the length of the whole text.
                    for (const char* key : {"nombre", "fecha", "registro", "hora", "diferencia",
                                            "sucursal", "direccion"})
                        record.insert(QLatin1String(key), text.left(text.size() / 8));
                    return Answers{{paths::history, compact(QJsonDocument(QJsonArray{record}))}};
                },
                [](AppHarness& harness) {
                    harness.app();
                    auto* screen = new Historial(harness.context(), QStringLiteral("2026-01-05"));
                    harness.navigator().pushScreen(screen);
                    // The record is asked for after the screen is pushed, so the place counts as
                    // open only when loading has ended.
                    return QTest::qWaitFor([screen] { return !screen->loading(); });
                },
                text_budget::kRecord});
}

// Built anew on every call, keyed by the name the test rows carry. Names must differ between the
// two groups, since inserting a name again replaces the earlier place.
QHash<QString, Place> places() {
    QHash<QString, Place> all;
    addAnsweredPlaces(all);
    addPagePlaces(all);
    return all;
}

// Every visible label and button of `page` whose text begins as `text` does.
QStringList shownTexts(QWidget* page, const QString& text) {
    const QString start = text.left(5);
    QStringList shown;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && withoutBreaks(label->text()).startsWith(start))
            shown << label->text();
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        if (button->isVisible() && withoutBreaks(button->text()).startsWith(start))
            shown << button->text();
    return shown;
}

} // namespace

// Qt Test runs each `_data` slot first and then its partner once per row. Column names and types
// must agree with the `QFETCH` lines of the partner, and a new test needs its slot declared here
// to be run.
class TestServiceTexts : public QObject {
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void longTextsAreCutWithinTheWindow_data();
    void longTextsAreCutWithinTheWindow();
    void messageDialogFitsItsText_data();
    void messageDialogFitsItsText();
    void measuredLabelAnswersAsQLabel_data();
    void measuredLabelAnswersAsQLabel();
};

void TestServiceTexts::fit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shown");

    const QString tu = QStringLiteral("Tu Entrada se registró correctamente");
    QTest::newRow("a text that fits, whole") << tu << 40 << 1 << tu;
    // This row and the next mark the edge: a weight of 6 keeps six letters whole, and a seventh
    // brings the cut. The "…" is not charged to the weight, so the result has seven characters.
    QTest::newRow("exactly the weight") << "abcdef" << 6 << 1 << "abcdef";
    QTest::newRow("one letter over") << "abcdefg" << 6 << 1 << QStringLiteral("abcdef…");
    // "\r\n" counts as one break: "uno", "dos" and "tres" fill the three lines, and the break
    // after "tres" goes with the rest.
    QTest::newRow("lines past the limit, cut at the break")
        << "uno\ndos\r\ntres\ncuatro" << 100 << 3 << QStringLiteral("uno\ndos\r\ntres…");
    // With two lines allowed, the kept part would end in an empty line; its break is removed so
    // that the "…" follows "uno" directly.
    QTest::newRow("empty lines before the cut are dropped")
        << "uno\n\n\n\ncinco" << 100 << 2 << QStringLiteral("uno…");
    // Three "ñ" cost 1 each and U+1E01 costs 2, so two of these reach 3 + 4 = 7 and the third
    // would make 9.
    QTest::newRow("letters past U+02FF weigh more")
        << QStringLiteral("ñññ\u1e01\u1e01\u1e01") << 7 << 1 << QStringLiteral("ñññ\u1e01\u1e01…");
    // Each emoji takes two UTF-16 units. Counted by units, a limit of 5 would fall between the
    // halves of the second one, so that emoji has to go as a whole.
    QTest::newRow("a pair is never split")
        << QStringLiteral("ab\U0001F600\U0001F600") << 5 << 1 << QStringLiteral("ab\U0001F600…");
    // The budget is spent exactly: 4 for the "a"s, 2 for the Greek letter past U+02FF, and the
    // charges for changing script and for a new one. Nothing is left for the last "a".
    QTest::newRow("a change of script weighs more")
        << QStringLiteral("aaaa\u03b1a")
        << 4 + 2 + text_budget::kScriptChangeWeight + text_budget::kNewScriptWeight << 1
        << QStringLiteral("aaaa\u03b1…");
    // One letter each of Greek, Cyrillic, Hebrew, Arabic, Devanagari and Thai.
    QTest::newRow("a few scripts at most")
        << QStringLiteral("\u03b1\u0431\u05d0\u0628\u0915\u0e01") << 100000 << 1
        << QStringLiteral("\u03b1\u0431\u05d0\u0628…");
    // With a run of 24, thirty letters are split as 24 + 6 by a zero-width space, and no "…" is
    // added because nothing was cut.
    QTest::newRow("a long word gets a break opportunity")
        << QString(30, u'm') << 100 << 1 << QString(24, u'm') + QChar(0x200B) + QString(6, u'm');
    // The run of 24 is full just before "e", so the break goes there; the two combining marks stay
    // attached to their letter.
    QTest::newRow("never between a letter and its marks")
        << QString(24, u'a') + QStringLiteral("e\u0301\u0301b") << 100 << 1
        << QString(24, u'a') + QChar(0x200B) + QStringLiteral("e\u0301\u0301b");
    // Each space ends the run after seven letters, far short of 24, so the text comes back
    // unchanged.
    QTest::newRow("words need no break opportunity")
        << filled(QStringLiteral("palabra "), 60) << 100 << 1
        << filled(QStringLiteral("palabra "), 60);
}

void TestServiceTexts::fit() {
    QFETCH(QString, text);
    QFETCH(int, weight);
    QFETCH(int, lines);
    QFETCH(QString, shown);
    // The run is fixed at 24 for every row, and the rows about break opportunities depend on that
    // number.
    QCOMPARE(text_budget::fit(text, {weight, lines, 24}), shown);
}

void TestServiceTexts::longTextsAreCutWithinTheWindow_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("text");
    // Three shapes strain the layout differently: words wrap at their spaces, a single word can
    // wrap only at break opportunities, and short lines run into the line limit.
    const QString words = filled(QStringLiteral("palabra "), kMiB - 4096);
    const QString word = filled(QStringLiteral("m"), kMiB - 4096);
    const QString lines = filled(QStringLiteral("línea\n"), kMiB - 4096);
    QStringList names = places().keys();
    // The order of a `QHash` can change from run to run; sorting keeps the rows in the same order.
    names.sort();
    for (const QString& place : std::as_const(names)) {
        QTest::addRow("%s, words", qPrintable(place)) << place << words;
        QTest::addRow("%s, one word", qPrintable(place)) << place << word;
        QTest::addRow("%s, lines", qPrintable(place)) << place << lines;
    }
}

void TestServiceTexts::longTextsAreCutWithinTheWindow() {
    QFETCH(QString, place);
    QFETCH(QString, text);
    const Place how = places().value(place);
    QList<QPair<QString, QString>> stored = how.stored;
    // The only place whose long text comes from the store; it has to be added before the harness
    // is constructed with the keys.
    if (place == QLatin1String("branch name on the registration screen"))
        stored.append({QStringLiteral("nsucursal"), text});
    AppHarness harness({.start = false, .storedKeys = stored, .fakeTransport = true});
    harness.app();
    const QHash<QString, QByteArray> answers = how.answers(text);
    // The answers must be in place before `open` runs, since its steps set off the requests.
    for (auto it = answers.begin(); it != answers.end(); ++it)
        harness.transport->answers[it.key()] =
            FakeTransport::answered(it.value(), 200, "text/html; charset=UTF-8");
    QVERIFY(how.open(harness));
    // Some places return from `open` before their page has received the answer, so this retries,
    // asking for the top screen anew each time. Only then is `page` taken. It also keeps the loop
    // below from passing with no text to check.
    QTRY_VERIFY(!shownTexts(harness.navigator().top(), text).isEmpty());
    QWidget* page = harness.navigator().top();

    for (const QString& shown : shownTexts(page, text)) {
        QVERIFY2(shown.endsWith(kEllipsis), qPrintable(shown.right(20)));
        QVERIFY2(shown.size() <= bound(how.limits), qPrintable(QString::number(shown.size())));
        // A text of n lines holds n - 1 breaks, hence the strict comparison.
        QVERIFY(shown.count(u'\n') < how.limits.lines);
    }
    // Laid out at the window's size: every control in the window, no text wider than it.
    QVERIFY(QTest::qWaitForWindowExposed(&harness.view));
    const QRect window = harness.view.rect();
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!button->isVisible())
            continue;
        // The button's origin is mapped into the view's coordinates, and the whole rectangle has
        // to fit, not just its corner.
        const QRect at(button->mapTo(&harness.view, QPoint()), button->size());
        QVERIFY2(window.contains(at), qPrintable(button->text().left(20)));
    }
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        // Labels are checked across only: a long text may reach below the window, but it must not
        // widen the page.
        const int left = label->mapTo(&harness.view, QPoint()).x();
        QVERIFY2(left >= 0 && left + label->width() <= window.width(),
                 qPrintable(label->text().left(20)));
    }
}

void TestServiceTexts::messageDialogFitsItsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("window");
    const QList<QPair<const char*, QString>> texts = {
        {"one line", QStringLiteral("Tu Entrada se registró correctamente")},
        {"a sentence of 55 characters",
         QStringLiteral("El registro no se guardó; vuelve a intentarlo más tarde")},
        {"a paragraph", filled(QStringLiteral("El servicio no está disponible. "), 400)}};
    // The app's window, and windows narrower than the card, which give it less width; in the
    // narrowest the paragraph passes the height past which a text scrolls.
    const QList<QSize> windows = {{950, 750}, {400, 600}, {330, 600}};
    // The paragraph is left out at width 330, where it would scroll, while the two shorter texts
    // run at all three widths: 3 × 3 - 1 = 8 rows.
    for (const auto& [name, text] : texts)
        for (const QSize& window : windows)
            if (text.size() < 100 || window.width() >= 400)
                QTest::addRow("%s, %dx%d", name, window.width(), window.height()) << text << window;
}

void TestServiceTexts::messageDialogFitsItsText() {
    QFETCH(QString, text);
    QFETCH(QSize, window);
    AppHarness harness({.start = false, .fakeTransport = true});
    harness.app();
    // The size is set and the window exposed before the dialog is made, so the dialog is laid out
    // for the row's window from the start.
    harness.view.resize(window);
    harness.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&harness.view));
    harness.navigator().pushScreen(new QWidget);
    ModalDialog* dialog =
        showModalDialog(harness.navigator(), QStringLiteral("Quelvan Desktop"), text,
                        {QStringLiteral("Aceptar")}, Navigator::OutsideClick::Ignored);
    QTRY_VERIFY(dialog->isVisible());
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("dialogText"));
    QVERIFY(label);
    // The whole text in view, no scroll bar, and the button at its full height.
    QTRY_COMPARE(label->visibleRegion().boundingRect().height(), label->height());
    // Being fully visible is not enough: a label squeezed below the height its wrapped text needs
    // would pass the check above and still lose lines.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QCOMPARE(dialog->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0);
    QVERIFY(dialog->button(0)->height() >= dialog->button(0)->sizeHint().height());
    const QRect at(dialog->mapTo(&harness.view, QPoint()), dialog->size());
    QVERIFY(harness.view.rect().contains(at));
}

using LabelChange = std::function<void(QLabel&)>;

// Each row carries a change to be made to both labels. The setters are reached through `QLabel&`
// and are not virtual, so a derived label cannot catch them by overriding and must notice the
// change some other way.
void TestServiceTexts::measuredLabelAnswersAsQLabel_data() {
    QTest::addColumn<LabelChange>("change");
    const QString longer = QStringLiteral("una palabra más ").repeated(40);
    // The text is captured by copy because the row is used after this function has returned. It
    // has 16 × 40 = 640 characters against the 480 the labels start with, so the heights should
    // differ.
    QTest::newRow("text") << LabelChange([longer](QLabel& l) { l.setText(longer); });
    QTest::newRow("font") << LabelChange(
        [](QLabel& l) { l.setFont(QFont(l.font().family(), 30)); });
    QTest::newRow("contents margins")
        << LabelChange([](QLabel& l) { l.setContentsMargins(40, 4, 40, 4); });
    QTest::newRow("margin") << LabelChange([](QLabel& l) { l.setMargin(30); });
    QTest::newRow("indent") << LabelChange([](QLabel& l) { l.setIndent(60); });
    QTest::newRow("no word wrap") << LabelChange([](QLabel& l) { l.setWordWrap(false); });
    QTest::newRow("style sheet padding")
        << LabelChange([](QLabel& l) { l.setStyleSheet(QStringLiteral("padding: 25px;")); });
    QTest::newRow("style sheet font")
        << LabelChange([](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 31px;")); });
}

// A label that keeps its measurements answers exactly as QLabel does, before and after a change
// of what shapes its text: a kept answer never outlives the text or font it was measured for.
void TestServiceTexts::measuredLabelAnswersAsQLabel() {
    QFETCH(LabelChange, change);
    const QString text = QStringLiteral("palabra ").repeated(60);
    QWidget page;
    QLabel plain(text, &page);
    MeasuredLabel measured(text, &page);
    // Both labels share one parent, and so the same inherited font and style. The cast gives the
    // list a single element type, without which the loop would not compile.
    for (QLabel* label : {&plain, static_cast<QLabel*>(&measured)}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    // A failing `QCOMPARE` returns from this lambda only; the failure is recorded, but the test
    // goes on with the next step.
    const auto compare = [&] {
        QCOMPARE(measured.sizeHint(), plain.sizeHint());
        QCOMPARE(measured.minimumSizeHint(), plain.minimumSizeHint());
        for (const int width : {80, 200, 420})
            QCOMPARE(measured.heightForWidth(width), plain.heightForWidth(width));
    };
    // Asking before the change gives the measured label answers to keep; without this first round,
    // the second could not reveal a stale one.
    compare();
    change(plain);
    change(measured);
    compare();
}

// Supplies `main` with an application object for the widgets. The `.moc` include after it is
// needed because the `Q_OBJECT` class is declared in a source file and not in a header.
QTEST_MAIN(TestServiceTexts)
#include "tst_service_texts.moc"
