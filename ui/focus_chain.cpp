#include "focus_chain.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace focus_chain {
namespace {
// How many widgets a walk looks at before it gives up: far more than any screen holds.
constexpr int kWalkLimit = 5000;
// Marks the control a page opens on; it goes with the control.
constexpr char kOpeningProperty[] = "quelvanOpensPage";

bool stopsTab(const QWidget* area, const QWidget* widget) {
    return widget != area && area->isAncestorOf(widget) && widget->isVisibleTo(area) &&
           widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !widget->focusProxy();
}
} // namespace

QWidget* first(QWidget* area) {
    return area ? step(area, area, true) : nullptr;
}

QWidget* opening(QWidget* area) {
    QWidget* control = first(area);
    for (QWidget* walk = control; walk;) {
        if (walk->property(kOpeningProperty).toBool())
            return walk;
        walk = step(area, walk, true);
        if (walk == control)
            break;
    }
    return control;
}

QWidget* step(QWidget* area, QWidget* from, bool next) {
    if (!area)
        return nullptr;
    // Outside the area, the walk starts at the area itself, which comes before its children
    // in the focus order: forward it meets the first control, backward the last.
    QWidget* start = from && (from == area || area->isAncestorOf(from)) ? from : area;
    QWidget* widget = start;
    for (int seen = 0; seen < kWalkLimit; ++seen) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget)
            return nullptr;
        if (stopsTab(area, widget))
            return widget;
        if (widget == start)
            return nullptr;
    }
    return nullptr;
}

void adopt(QWidget* page, QWidget* control, const QWidget* provisional) {
    if (!page || !control)
        return;
    QWidget* now = page->window()->focusWidget();
    const bool provisionalFocus =
        !now || now == page || (provisional && provisional->isAncestorOf(now));
    for (QWidget* marked : page->findChildren<QWidget*>())
        if (marked->property(kOpeningProperty).isValid())
            marked->setProperty(kOpeningProperty, QVariant());
    control->setProperty(kOpeningProperty, true);
    if (!provisionalFocus || !page->isVisible())
        return;
    if (control->isVisible()) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A control laid out just now is shown on the event loop's next turn; it takes the focus
    // then.
    QTimer::singleShot(0, control, [control] {
        if (control->isVisible())
            control->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace focus_chain
