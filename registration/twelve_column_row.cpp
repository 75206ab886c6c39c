/*
 * Places child widgets on twelve columns by hand, without a QLayout. place records a cell, and
 * cellGeometry turns it into a rectangle for a given width; the placement and the height reported
 * to the parent layout both come from that calculation, so they agree. A resize places the
 * children again, while a change in a child arrives through relayout or a LayoutRequest event.
 */
#include "twelve_column_row.h"

#include <cmath>
#include <QEvent>

TwelveColumnRow::TwelveColumnRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TwelveColumnRow::place(QWidget* widget, int first, int span, double fraction) {
    widget->setParent(this);
    m_cells.append({widget, first, span, fraction});
    updateGeometry();
    placeChildren();
}

int TwelveColumnRow::heightOf(const QWidget* widget, int width) {
    int h =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // A plain widget without a layout has no valid size hint and reports -1.
    if (h < 0)
        h = widget->minimumHeight();
    return qBound(widget->minimumHeight(), h, widget->maximumHeight());
}

QRect TwelveColumnRow::cellGeometry(const Cell& cell, int width) const {
    // Both edges are rounded, not the width, so neighbouring cells share an edge without gap or
    // overlap.
    const int left = int(std::lround(width * cell.first / 12.0));
    const int right = int(std::lround(width * (cell.first + cell.span) / 12.0));
    const int cellWidth = right - left;
    int w = int(cellWidth * cell.fraction);
    w = qBound(cell.widget->minimumWidth(), w, cell.widget->maximumWidth());
    // A minimum width larger than the cell gives way here, so a child cannot reach into the next
    // columns.
    w = qMin(w, cellWidth);
    const int x = left + (cellWidth - w) / 2;
    return QRect(x, 0, w, heightOf(cell.widget, w));
}

int TwelveColumnRow::heightForWidth(int width) const {
    int h = 0;
    // isHidden, unlike isVisible, also gives the right answer before the row itself is shown.
    for (const Cell& cell : m_cells)
        if (cell.widget && !cell.widget->isHidden())
            h = qMax(h, cellGeometry(cell, width).height());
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
        relayout();
    }
    return QWidget::event(event);
}

void TwelveColumnRow::relayout() {
    updateGeometry();
    placeChildren();
}

void TwelveColumnRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void TwelveColumnRow::placeChildren() {
    for (const Cell& cell : m_cells)
        if (cell.widget)
            cell.widget->setGeometry(cellGeometry(cell, width()));
}
