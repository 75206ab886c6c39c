#include "accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace accessible_role {
namespace {
constexpr char kRoleProperty[] = "quelvanAccessibleRole";

// Answers for the widgets given a role here alone; every other object keeps Qt's own answer.
QAccessibleInterface* describeWithRole(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}
} // namespace

void set(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(describeWithRole);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kRoleProperty, int(role));
}

} // namespace accessible_role
