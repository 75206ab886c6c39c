#include "calendario.h"

#include "core/diseno.h"
#include "historial.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/title_band.h"
#include "ui/title_bar.h"
#include "vista_calendario.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

Calendario::Calendario(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_ciconos(Diseno::defaultIconos),
      m_cfondo(Diseno::defaultFondo) {
    setObjectName(QStringLiteral("calendario"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TitleBar(context.images, TitleBar::Control::Back);
    connect(m_titleBar, &TitleBar::leadingClicked, this,
            [this] { m_context.navigator.remove(this); });
    layout->addWidget(m_titleBar);
    layout->addWidget(new TitleBand(QStringLiteral("Calendario"), this));

    // Eight tenths of the width for the grid, one tenth empty on each side.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    m_vista = new VistaCalendario(QDate::currentDate(), this);
    row->addWidget(m_vista, 8);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    connect(m_vista, &QCalendarWidget::clicked, this, &Calendario::diaElegido);
    connect(m_vista, &QCalendarWidget::activated, this, &Calendario::diaElegido);
    esperar_diseno();
}

QDate Calendario::selectedDay() const {
    return m_vista->selectedDate();
}

void Calendario::esperar_diseno() {
    m_diseno = new Diseno(m_context.preferences, this);
    connect(m_diseno, &Diseno::listo, this, [this] {
        m_ciconos = m_diseno->ciconos;
        m_cfondo = m_diseno->cfondo;
        m_imglogo = m_diseno->imglogo;
        m_titleBar->setDesign(m_ciconos, m_cfondo, m_imglogo);
    });
}

void Calendario::diaElegido(const QDate& date) {
    // Days outside the range cannot be picked; a second pick while the history of the first
    // is already covering the calendar is ignored.
    if (!date.isValid() || date < m_vista->minimumDate() || date > m_vista->maximumDate())
        return;
    if (m_context.navigator.top() != this)
        return;
    const QString dia = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString hoy = m_vista->today().toString(QStringLiteral("yyyy-MM-dd"));
    m_vista->setSelectedDate(date);
    m_vista->setTodayColors(Qt::white, dia == hoy ? QColor(Qt::white) : QColor(Qt::black));
    m_context.navigator.pushScreen(new Historial(m_context, dia));
}

void Calendario::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

void Calendario::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitHeight();
}

// The grid is as tall as the window's inner height less 200.
void Calendario::fitHeight() {
    const int height = window()->height() - 200;
    if (height > 0 && m_vista->height() != height)
        m_vista->setFixedHeight(height);
}
