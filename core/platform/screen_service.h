#pragma once

#include <QObject>
#include <QRect>

// Reports the displays to the window service.
class ScreenService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Available geometry of the display that holds the given point (or the primary display).
    virtual QRect availableGeometryAt(const QPoint& point) const = 0;
};
