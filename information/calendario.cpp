#include "calendario.h"

#include "calendar_view.h"
#include "core/clock.h"
#include "historial.h"
#include "ui/app_context.h"
#include "ui/focus_chain.h"
#include "ui/navigator.h"
#include "ui/title_band.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

Calendario::Calendario(AppContext& context, QWidget* parent) : DesignedPage(context, {}, parent) {
    setObjectName(QStringLiteral("calendario"));
    setAccessibleName(QStringLiteral("Calendario"));
    body()->addWidget(new TitleBand(QStringLiteral("Calendario"), this));

    // Eight tenths of the width for the grid, one tenth empty on each side.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    m_view = new CalendarView(m_context.clock.today(), this);
    row->addWidget(m_view, 8);
    row->addStretch(1);
    body()->addLayout(row);
    body()->addStretch(1);

    // The grid has the focus from the start: the arrow keys move through the days at once.
    focus_chain::adopt(this, m_view->grid() ? m_view->grid() : m_view, titleBar());

    connect(m_view, &QCalendarWidget::clicked, this, &Calendario::pickDay);
    connect(m_view, &QCalendarWidget::activated, this, &Calendario::pickDay);
    esperar_diseno();
}

QDate Calendario::selectedDay() const {
    return m_view->selectedDate();
}

void Calendario::pickDay(const QDate& date) {
    // Days outside the range cannot be picked; a second pick while the history of the first
    // is already covering the calendar is ignored.
    if (!date.isValid() || date < m_view->minimumDate() || date > m_view->maximumDate())
        return;
    if (m_context.navigator.top() != this)
        return;
    const QString picked = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString today = m_view->today().toString(QStringLiteral("yyyy-MM-dd"));
    m_view->setSelectedDate(date);
    m_view->setTodayColors(Qt::white, picked == today ? QColor(Qt::white) : QColor(Qt::black));
    m_context.navigator.pushScreen(new Historial(m_context, picked));
}

void Calendario::resizeEvent(QResizeEvent* event) {
    DesignedPage::resizeEvent(event);
    fitHeight();
}

void Calendario::showEvent(QShowEvent* event) {
    DesignedPage::showEvent(event);
    fitHeight();
}

// The grid is as tall as the window's inner height less 200.
void Calendario::fitHeight() {
    const int height = window()->height() - 200;
    if (height > 0 && m_view->height() != height)
        m_view->setFixedHeight(height);
}
