#include "calendar_view.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextCharFormat>
#include <QToolButton>

CalendarView::CalendarView(const QDate& today, QWidget* parent)
    : QCalendarWidget(parent), m_today(today), m_todayCircle(theme::darkBlue) {
    setObjectName(QStringLiteral("calendarView"));
    setAccessibleName(QStringLiteral("Calendario"));
    setLocale(QLocale(QLocale::English));
    setFirstDayOfWeek(Qt::Sunday);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setFont(theme::regularFont(15));
    setDateRange(QDate(2018, 1, 1), today.addYears(1));
    setSelectedDate(today);

    // Weekend numbers look like every other day.
    QTextCharFormat weekend;
    weekend.setForeground(Qt::black);
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);

    // The navigation bar shows one title, "MMM yyyy", between the month arrows; the month menu
    // and the year editor are not offered.
    if (auto* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Highlight, Qt::white);
        colours.setColor(QPalette::HighlightedText, Qt::black);
        colours.setColor(QPalette::Window, Qt::white);
        bar->setPalette(colours);
        for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
            if (auto* button = bar->findChild<QToolButton*>(QLatin1String(name)))
                button->setVisible(false);
        m_title = new QLabel(bar);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setObjectName(QStringLiteral("monthTitle"));
        m_title->setFont(theme::regularFont(24));
        m_title->setAlignment(Qt::AlignCenter);
        QPalette titleColours = m_title->palette();
        titleColours.setColor(QPalette::WindowText, Qt::black);
        m_title->setPalette(titleColours);
        if (auto* layout = qobject_cast<QHBoxLayout*>(bar->layout())) {
            const int prev = layout->indexOf(
                bar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")));
            layout->insertWidget(prev + 1, m_title, 1);
        }
    }
    nameControls();
    connect(this, &QCalendarWidget::currentPageChanged, this, &CalendarView::updateTitle);
    updateTitle();
}

// Names the grid and the month arrows, and lets the arrows take the focus before the grid.
void CalendarView::nameControls() {
    // The grid of days: arrow keys move through the days.
    auto* days = findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    if (days)
        days->setAccessibleName(QStringLiteral("Calendario"));
    // The month arrows take the focus too, and Space or Enter turns the month.
    const std::pair<const char*, QString> arrows[] = {
        {"qt_calendar_prevmonth", QStringLiteral("Mes anterior")},
        {"qt_calendar_nextmonth", QStringLiteral("Mes siguiente")}};
    QList<QWidget*> order;
    for (const auto& [objectName, spoken] : arrows) {
        if (auto* arrow = findChild<QToolButton*>(QLatin1String(objectName))) {
            arrow->setAccessibleName(spoken);
            arrow->setFocusPolicy(Qt::StrongFocus);
            order << arrow;
        }
    }
    // Top to bottom: the arrows above the grid come first.
    if (days)
        order << days;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Tab stops on each arrow, then on the grid; the view itself passes nothing on, which
    // would skip the arrows.
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
    m_grid = days;
}

void CalendarView::setTodayColors(const QColor& circle, const QColor& number) {
    m_todayCircle = circle;
    m_todayNumber = number;
    updateCells();
}

std::optional<QColor> CalendarView::circleColorFor(const QDate& date) const {
    // The selected day's circle wins over today's.
    if (date == selectedDate())
        return theme::darkBlue;
    if (date == m_today)
        return m_todayCircle;
    return std::nullopt;
}

QColor CalendarView::numberColorFor(const QDate& date) const {
    if (date == selectedDate())
        return Qt::white;
    if (date == m_today)
        return m_todayNumber;
    const bool shownMonth = date.year() == yearShown() && date.month() == monthShown();
    const bool inRange = date >= minimumDate() && date <= maximumDate();
    return shownMonth && inRange ? QColor(Qt::black)
                                 : palette().color(QPalette::Disabled, QPalette::Text);
}

QString CalendarView::titleText() const {
    const QLocale english(QLocale::English);
    return english.standaloneMonthName(monthShown(), QLocale::ShortFormat) + QLatin1Char(' ') +
           QString::number(yearShown());
}

void CalendarView::updateTitle() {
    if (m_title)
        m_title->setText(titleText());
}

void CalendarView::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    const std::optional<QColor> circle = circleColorFor(date);
    if (!circle) {
        // A plain day: clear what the base would mark as selected, then draw its number.
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Base));
        painter->setFont(font());
        painter->setPen(numberColorFor(date));
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter->restore();
        return;
    }
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Base));
    painter->setRenderHint(QPainter::Antialiasing);
    const int diameter = qBound(4, qMin(rect.width(), rect.height()) - 6, 44);
    QRect disc(0, 0, diameter, diameter);
    disc.moveCenter(rect.center());
    painter->setPen(Qt::NoPen);
    painter->setBrush(*circle);
    painter->drawEllipse(disc);
    painter->setFont(font());
    painter->setPen(numberColorFor(date));
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}
