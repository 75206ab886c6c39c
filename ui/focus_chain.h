#pragma once

class QWidget;

// The controls of an area as the keyboard reaches them: the widgets below `area` that Tab
// stops on (shown, enabled, taking the focus by Tab), in the window's focus order.
namespace focus_chain {

// The area's first control, or nullptr when it has none.
QWidget* first(QWidget* area);
// The control the area opens on: the one adopted as its first control while it is shown and
// takes the focus, otherwise its first control; nullptr when it has none.
QWidget* opening(QWidget* area);
// The control after (`next`) or before `from` within the area, going round at its ends;
// from the area's first (or last) control when `from` lies outside it. nullptr when the area
// has no control.
QWidget* step(QWidget* area, QWidget* from, bool next);

// Makes `control` the control `page` opens on, once the page's content has arrived: the focus
// the stack gives the page goes there from now on, and goes there at once while the shown page
// holds it on itself or in `provisional` (the title bar that had it while the content was
// loading), or nothing in the window has it. Tab keeps its order. Nothing happens when
// `control` is null.
void adopt(QWidget* page, QWidget* control, const QWidget* provisional = nullptr);

} // namespace focus_chain
