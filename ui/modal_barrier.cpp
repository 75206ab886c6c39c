/*
 * Dims what lies behind one content widget, places that widget at an edge or in the centre, and
 * keeps Tab moving among its controls. Placement is worked out again at each resize and layout
 * request. A press outside the content only emits dismissRequested, and only when dismissible;
 * closing is left to whoever listens.
 */
#include "modal_barrier.h"

#include "focus_chain.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

ModalBarrier::ModalBarrier(QWidget* content, Placement placement, QWidget* parent)
    : QWidget(parent), m_content(content), m_placement(placement) {
    setObjectName(QStringLiteral("modalBarrier"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    content->setParent(this);
    // Setting a new parent hides a widget, so it has to be shown again.
    content->show();
    placeContent();
}

void ModalBarrier::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void ModalBarrier::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

bool ModalBarrier::event(QEvent* event) {
    // A dialog that changes its contents asks for a new place.
    if (event->type() == QEvent::LayoutRequest)
        placeContent();
    return QWidget::event(event);
}

bool ModalBarrier::focusNextPrevChild(bool next) {
    QWidget* target = focus_chain::step(m_content, focusWidget(), next);
    if (target)
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // With no control in the content, the focus stays where it is.
    return true;
}

void ModalBarrier::mousePressEvent(QMouseEvent* event) {
    // Accepted wherever it lands, so that the press does not travel on to the parent widget.
    event->accept();
    if (m_dismissible && m_content && !m_content->geometry().contains(event->position().toPoint()))
        emit dismissRequested();
}

void ModalBarrier::placeContent() {
    if (!m_content)
        return;
    switch (m_placement) {
    case Placement::LeftEdge:
        m_content->setGeometry(0, 0, panelWidth, height());
        break;
    case Placement::RightEdge:
        m_content->setGeometry(width() - panelWidth, 0, panelWidth, height());
        break;
    case Placement::Centre: {
        // Leaves at least 40 pixels free at each side and 24 above and below. The minimum width of
        // 280 yields to that limit: a barrier 300 wide gives 220, one 1000 wide with a hint of 200
        // gives 280, placed at x 360.
        const int maxWidth = qMax(0, width() - 80);
        const int maxHeight = qMax(0, height() - 48);
        const int w = qMin(maxWidth, qMax(280, m_content->sizeHint().width()));
        const int h =
            qMin(maxHeight, m_content->heightForWidth(w) > 0 ? m_content->heightForWidth(w)
                                                             : m_content->sizeHint().height());
        m_content->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
        break;
    }
    }
}
