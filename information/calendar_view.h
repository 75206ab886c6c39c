#pragma once

#include <optional>
#include <QCalendarWidget>
#include <QColor>

class QLabel;

// The month grid of the calendar screen: English names, weeks from Sunday, the abbreviated
// month and year as its title, and round marks behind today and the selected day.
class CalendarView : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CalendarView(const QDate& today, QWidget* parent = nullptr);

    QDate today() const { return m_today; }
    // The grid of days, which takes the arrow keys; Tab reaches the month arrows before it.
    QWidget* grid() const { return m_grid; }
    void setTodayColors(const QColor& circle, const QColor& number);

    // What is drawn for a day: the colour of the circle behind its number (none for a plain
    // day) and the colour of the number.
    std::optional<QColor> circleColorFor(const QDate& date) const;
    QColor numberColorFor(const QDate& date) const;

    // The title above the grid, e.g. "Dec 2026".
    QString titleText() const;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    void updateTitle();
    void nameControls();

    QDate m_today;
    QColor m_todayCircle;
    QColor m_todayNumber{Qt::white};
    QLabel* m_title = nullptr;
    QWidget* m_grid = nullptr;
};
