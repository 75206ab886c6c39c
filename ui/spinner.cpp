/*
 * Paints a 270 degree arc whose start moves 8 degrees every 16 ms, so a full turn takes 45 ticks,
 * about 0.72 s. The timer starts on show and stops on hide, so a hidden spinner asks for no
 * repaints.
 */
#include "spinner.h"

#include "theme.h"

#include <QPainter>

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(theme::darkBlue) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Cargando"));
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(2.0, m_diameter / 9.0);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on its path, so half its width is inset: diameter 36 gives stroke 4,
    // inset 2.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt counts sixteenths of a degree counter-clockwise; the minus turns the arc clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}
