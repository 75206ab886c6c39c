#include "twelve_column_row.h"

#include <cmath>
#include <QEvent>

TwelveColumnRow::TwelveColumnRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TwelveColumnRow::colocar(QWidget* widget, int first, int span, double fraction) {
    widget->setParent(this);
    m_celdas.append({widget, first, span, fraction});
    updateGeometry();
    colocarHijos();
}

int TwelveColumnRow::altura(const QWidget* widget, int width) {
    int h =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    if (h < 0)
        h = widget->minimumHeight();
    return qBound(widget->minimumHeight(), h, widget->maximumHeight());
}

QRect TwelveColumnRow::geometria(const Celda& celda, int width) const {
    const int left = int(std::lround(width * celda.first / 12.0));
    const int right = int(std::lround(width * (celda.first + celda.span) / 12.0));
    const int cell = right - left;
    int w = int(cell * celda.fraction);
    w = qBound(celda.widget->minimumWidth(), w, celda.widget->maximumWidth());
    w = qMin(w, cell);
    const int x = left + (cell - w) / 2;
    return QRect(x, 0, w, altura(celda.widget, w));
}

int TwelveColumnRow::heightForWidth(int width) const {
    int h = 0;
    for (const Celda& celda : m_celdas)
        if (celda.widget && !celda.widget->isHidden())
            h = qMax(h, geometria(celda, width).height());
    return h;
}

QSize TwelveColumnRow::sizeHint() const {
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize TwelveColumnRow::minimumSizeHint() const {
    return {0, 0};
}

bool TwelveColumnRow::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A child changed its size or visibility: the row's height may change with it.
        actualizar();
    }
    return QWidget::event(event);
}

void TwelveColumnRow::actualizar() {
    updateGeometry();
    colocarHijos();
}

void TwelveColumnRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    colocarHijos();
}

void TwelveColumnRow::colocarHijos() {
    for (const Celda& celda : m_celdas)
        if (celda.widget)
            celda.widget->setGeometry(geometria(celda, width()));
}
