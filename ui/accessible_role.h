#pragma once

#include <QAccessible>

class QWidget;

// The role a screen reader announces a widget by, where Qt's own would mislead: a dialog's
// card is a dialog, not a plain frame. Set it in the widget's constructor, before anything has
// asked the widget's accessibility.
namespace accessible_role {

void set(QWidget* widget, QAccessible::Role role);

} // namespace accessible_role
