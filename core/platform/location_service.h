#pragma once

#include <QObject>

// Registered for completeness with the other native services; nothing in the app calls it.
class LocationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
