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

// Registered for completeness with the other native services; nothing in the app calls it.
class LocationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
