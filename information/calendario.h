#pragma once

#include "ui/designed_page.h"

#include <QDate>

class CalendarView;

// A month calendar from which the history of a picked day is opened.
class Calendario : public DesignedPage {
    Q_OBJECT
public:
    explicit Calendario(AppContext& context, QWidget* parent = nullptr);

    QDate selectedDay() const;

    // A day handed over by the grid: selects it, recolours today and opens its history.
    void pickDay(const QDate& date);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitHeight();

    CalendarView* m_view;
};
