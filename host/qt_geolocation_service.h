#pragma once

#include "core/platform/geolocation_service.h"

class QGeoPositionInfoSource;

// The geolocation service on QtPositioning: the platform's default position source, or, when
// built with a log file, the NMEA source replaying that file (for machines without a
// positioning device).
//
// Qt 6.4 has no permission API, so the states are mapped from what the sources tell:
//  - location service on/off: whether a position source can be created at all;
//  - permission: "denied" once a source has reported QGeoPositionInfoSource::AccessError (until
//    a position arrives again), "unableToDetermine" when no source exists, otherwise
//    "whileInUse". "deniedForever" and "always" never occur.
// Accuracy: "medium" and above ask for all positioning methods (satellite and non-satellite),
// "low" and "lowest" for non-satellite methods only. QtPositioning has no distance filter on a
// position source; every update passes, which is what a filter of 0 metres means.
class QtGeolocationService : public GeolocationService {
    Q_OBJECT
public:
    // An empty `nmeaLogFile` uses the platform's default source.
    explicit QtGeolocationService(QString nmeaLogFile = {}, QObject* parent = nullptr);

    void isLocationServiceEnabled(QObject* context, std::function<void(bool)> done) override;
    void checkPermission(QObject* context, std::function<void(LocationPermission)> done) override;
    // Each request runs its own source from start until its first position or error, so that
    // concurrent requests each get their own answer and a log file replays from its start.
    // A source that only reports that regular updates are late (UpdateTimeoutError) keeps
    // being waited for: the request has no time limit.
    void getCurrentPosition(
        LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
        std::function<void(std::optional<GeoPosition> position, QString error)> done) override;

    QString nmeaLogFile() const { return m_nmeaLogFile; }

private:
    QGeoPositionInfoSource* createSource(QObject* parent) const;

    QString m_nmeaLogFile;
    bool m_accessDenied = false;
};
