#pragma once

#include <functional>
#include <optional>
#include <QObject>
#include <QString>

enum class LocationPermission { Denied, DeniedForever, WhileInUse, Always, UnableToDetermine };
enum class LocationAccuracy { Lowest, Low, Medium, High, Best };

QString permissionName(LocationPermission permission);

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
};

// Location service state, permission state and one current position. Every call answers once
// on the event loop; nothing runs when `context` is destroyed first.
class GeolocationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void isLocationServiceEnabled(QObject* context, std::function<void(bool)> done) = 0;
    virtual void checkPermission(QObject* context,
                                 std::function<void(LocationPermission)> done) = 0;
    // No time limit: `done` may never run.
    virtual void getCurrentPosition(
        LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
        std::function<void(std::optional<GeoPosition> position, QString error)> done) = 0;
};
