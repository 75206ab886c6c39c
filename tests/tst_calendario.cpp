// The calendar: what it draws for today and the picked day, the range of days that can be
// picked, and the history that a pick opens.

#include "app_harness.h"
#include "core/clock.h"
#include "core/service_client.h"
#include "information/calendar_view.h"
#include "information/calendario.h"
#include "information/historial.h"
#include "test_http_server.h"
#include "ui/image_view.h"
#include "ui/navigator.h"
#include "ui/title_bar.h"
#include "widget_lookup.h"

#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

namespace {
const QColor kDarkBlue(0xFF033F75);

// The calendar's own grid: a table view whose model holds a header row of weekday names and
// then the page's days, in reading order, as day numbers.
QTableView* grid(CalendarView* calendar) {
    return calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

// Where the grid shows `date` on the current page, in its viewport's coordinates; empty when
// the page does not show it. The page's days run without gaps, and its first "1" is the first
// of the shown month (the days of the month before are all above 20).
QRect cellOf(CalendarView* calendar, const QDate& date) {
    QTableView* view = grid(calendar);
    const QAbstractItemModel* model = view->model();
    QList<QModelIndex> days;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (index.data().typeId() == QMetaType::Int)
                days << index;
        }
    qsizetype first = 0;
    while (first < days.size() && days[first].data().toInt() != 1)
        ++first;
    const QDate firstShown(calendar->yearShown(), calendar->monthShown(), 1);
    const qsizetype at = first + firstShown.daysTo(date);
    if (first == days.size() || at < 0 || at >= days.size())
        return {};
    const QModelIndex cell = days[at];
    if (cell.data().toInt() != date.day())
        return {};
    return view->visualRect(cell);
}

// Clicks the day where the grid shows it on the current page.
void clickDay(CalendarView* calendar, const QDate& date) {
    const QRect cell = cellOf(calendar, date);
    QVERIFY2(cell.isValid(), qPrintable(date.toString(Qt::ISODate)));
    QTest::mouseClick(grid(calendar)->viewport(), Qt::LeftButton, {}, cell.center());
}

// "Today" for every calendar of these tests, whenever they run.
const QDate kToday(2024, 3, 20);

struct FixedClock : Clock {
    QDate day;
    explicit FixedClock(const QDate& fixed) : day(fixed) {}
    QDate today() const override { return day; }
};

struct Fixture {
    FixedClock clock{kToday}; // outlives the app that reads it
    ServiceServer server;
    AppHarness harness{AppHarness::Options{.start = false, .clock = &clock}};
    Calendario* screen = nullptr;

    Fixture() {
        server.on(paths::history).body = "null";
        harness.useServer(server);
        harness.app();
        harness.navigator().pushScreen(new QWidget);
        screen =
            qobject_cast<Calendario*>(harness.navigator().pushRoute(QStringLiteral("/calendario")));
    }
    CalendarView* view() const { return childNamed<CalendarView>(screen, "calendarView"); }

    // Shows the month of `date` and clicks its day.
    void click(const QDate& date) {
        view()->setCurrentPage(date.year(), date.month());
        clickDay(view(), date);
    }
    Historial* historyScreen() { return qobject_cast<Historial*>(harness.navigator().top()); }
};
} // namespace

class TestCalendario : public QObject {
    Q_OBJECT

private slots:
    void firstOpening() {
        Fixture f;
        QVERIFY(f.screen);
        const QDate today = kToday;
        QCOMPARE(f.screen->selectedDay(), today);
        QCOMPARE(f.view()->circleColorFor(today), std::optional<QColor>(kDarkBlue));
        QCOMPARE(f.view()->numberColorFor(today), QColor(Qt::white));
        QCOMPARE(f.view()->circleColorFor(today.addDays(1)), std::nullopt);

        // English names, Sunday first, short weekday names, the abbreviated month as title.
        QCOMPARE(f.view()->firstDayOfWeek(), Qt::Sunday);
        const QAbstractItemModel* days = grid(f.view())->model();
        QCOMPARE(days->index(0, 0).data().toString(), QStringLiteral("Sun"));
        QCOMPARE(days->index(0, 6).data().toString(), QStringLiteral("Sat"));
        f.view()->setCurrentPage(2024, 12);
        auto* title = f.view()->findChild<QLabel*>(QStringLiteral("monthTitle"));
        QCOMPARE(title->text(), QStringLiteral("Dec 2024"));
        QVERIFY(title->isVisible());

        // Weekend numbers are black like the other days.
        QCOMPARE(f.view()->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::black));
        QCOMPARE(f.view()->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::black));
        QCOMPARE(f.view()->numberColorFor(QDate(2024, 12, 1)), QColor(Qt::black)); // a Sunday

        // Days from 1 January 2018 to the same day one year ahead.
        QCOMPARE(f.view()->minimumDate(), QDate(2018, 1, 1));
        QCOMPARE(f.view()->maximumDate(), today.addYears(1));

        // The window is 950 by 750: the grid is 550 high and about eight tenths wide.
        QTRY_COMPARE(f.view()->height(), 750 - 200);
        QVERIFY(qAbs(f.view()->width() - 760) <= 20);
        const int left = f.view()->x();
        const int right = f.screen->width() - f.view()->geometry().right() - 1;
        QVERIFY(qAbs(left - right) <= 2);
    }

    void pick_data() {
        QTest::addColumn<int>("daysFromToday");
        QTest::newRow("today") << 0;
        QTest::newRow("another day") << -3;
    }

    void pick() {
        QFETCH(int, daysFromToday);
        Fixture f;
        const QDate today = kToday;
        const QDate day = today.addDays(daysFromToday);
        f.click(day);
        QTRY_VERIFY(f.historyScreen());
        QCOMPARE(f.historyScreen()->day(), day.toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(f.screen->selectedDay(), day);
        QCOMPARE(f.view()->circleColorFor(day), std::optional<QColor>(kDarkBlue));
        QCOMPARE(f.view()->numberColorFor(day), QColor(Qt::white));
        if (day != today) {
            QCOMPARE(f.view()->circleColorFor(today), std::optional<QColor>(QColor(Qt::white)));
            QCOMPARE(f.view()->numberColorFor(today), QColor(Qt::black));
        }
        QCOMPARE(f.harness.navigator().depth(), 3);
    }

    void pickedDayOpensItsHistoryAndStaysPicked() {
        Fixture f;
        f.click(QDate(2024, 3, 5));
        QTRY_VERIFY(f.historyScreen());
        QCOMPARE(f.historyScreen()->day(), QStringLiteral("2024-03-05"));
        QTRY_COMPARE(f.server.requestsTo(paths::history).size(), 1);
        QVERIFY(f.server.requestsTo(paths::history).first().body.endsWith("&fecha=2024-03-05"));

        // Back to the calendar: the pick is still selected and drawn.
        QTest::mouseClick(childNamed<TitleBar>(f.historyScreen(), "titleBar")->leadingButton(),
                          Qt::LeftButton);
        QTRY_COMPARE(f.harness.navigator().top(), f.screen);
        QCOMPARE(f.screen->selectedDay(), QDate(2024, 3, 5));
        QCOMPARE(f.view()->circleColorFor(QDate(2024, 3, 5)), std::optional<QColor>(kDarkBlue));
        QCOMPARE(f.view()->circleColorFor(kToday), std::optional<QColor>(QColor(Qt::white)));

        // Picking again opens a new history with a new request.
        f.click(QDate(2024, 3, 6));
        QTRY_VERIFY(f.historyScreen());
        QCOMPARE(f.historyScreen()->day(), QStringLiteral("2024-03-06"));
        QTRY_COMPARE(f.server.requestsTo(paths::history).size(), 2);
    }

    void dayOutsideRangeDoesNothing_data() {
        QTest::addColumn<QDate>("day");
        QTest::newRow("before 2018") << QDate(2017, 12, 31);
        QTest::newRow("after one year") << kToday.addYears(1).addDays(1);
    }

    void dayOutsideRangeDoesNothing() {
        QFETCH(QDate, day);
        Fixture f;
        // The last day of the range is shown on the same page as the day after it; the first
        // day of 2018 shares its page with the last day of 2017.
        const QDate inside = day.year() < 2018 ? QDate(2018, 1, 1) : day.addDays(-1);
        f.view()->setCurrentPage(inside.year(), inside.month());
        clickDay(f.view(), day);
        QCOMPARE(f.harness.navigator().top(), f.screen);
        QCOMPARE(f.screen->selectedDay(), kToday);
        QCOMPARE(f.view()->circleColorFor(kToday), std::optional<QColor>(kDarkBlue));

        // The limit itself can be picked, and its history's request is the only one the service
        // sees: the press outside the range asked for nothing.
        f.click(inside);
        QTRY_VERIFY(f.historyScreen());
        const QString insideText = inside.toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(f.historyScreen()->day(), insideText);
        QTRY_COMPARE(f.server.requestsTo(paths::history).size(), 1);
        QVERIFY(f.server.requestsTo(paths::history)
                    .first()
                    .body.endsWith(QByteArray("&fecha=") + insideText.toLatin1()));
    }

    void titleBarFollowsDesign() {
        ServiceServer server;
        AppHarness harness(AppHarness::Options{
            .start = false,
            .storedKeys = {{QStringLiteral("cfondo"), QStringLiteral("#abcdef")},
                           {QStringLiteral("ciconos"), QStringLiteral("#000000")}}});
        harness.useServer(server);
        harness.app();
        harness.navigator().pushScreen(new QWidget);
        auto* screen =
            qobject_cast<Calendario*>(harness.navigator().pushRoute(QStringLiteral("/calendario")));
        TitleBar* bar = childNamed<TitleBar>(screen, "titleBar");
        QCOMPARE(bar->backgroundColor(), kDarkBlue);
        QCOMPARE(bar->logo()->source(), QStringLiteral(":/assets/logo.png"));
        QTRY_COMPARE(bar->backgroundColor(), QColor(0xAB, 0xCD, 0xEF));
        QCOMPARE(bar->iconColor(), QColor(Qt::black));
        QVERIFY(!bar->trailingButton());
        auto* band = screen->findChild<QLabel*>(QStringLiteral("titleBand"));
        QCOMPARE(band->text(), QStringLiteral("Calendario"));
        QTest::mouseClick(bar->leadingButton(), Qt::LeftButton);
        QTRY_COMPARE(harness.navigator().depth(), 1);
    }
};

QTEST_MAIN(TestCalendario)
#include "tst_calendario.moc"
