#pragma once

#include "core/platform/geolocation_service.h"

#include <QGeoPositionInfoSource>

// The geolocation service on QtPositioning: the platform's default position source, or, when
// built with a log file, the NMEA source replaying that file (for machines without a
// positioning device).
//
// Qt 6.4 has no permission API, so the states are mapped from what the sources tell:
//  - location service on/off: whether a position source can be created at all;
//  - permission: "unableToDetermine" when no source exists; "denied" once a source has reported
//    QGeoPositionInfoSource::AccessError. From then on every permission check asks again: it
//    starts a source and answers "denied" if that source reports AccessError again, otherwise
//    "whileInUse" at its first position (which leaves the refusal behind) or at a failure of
//    another kind (which the position request then reports). Before any refusal the check
//    answers "whileInUse" at once. "deniedForever" and "always" never occur.
// Accuracy: "medium" and above ask for all positioning methods (satellite and non-satellite),
// "low" and "lowest" for non-satellite methods only. QtPositioning has no distance filter on a
// position source; every update passes, which is what a filter of 0 metres means.
class QtGeolocationService : public GeolocationService {
    Q_OBJECT
public:
    // Makes one position source with the given parent, or returns nullptr when none can be made.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    // An empty `nmeaLogFile` uses the platform's default source.
    explicit QtGeolocationService(QString nmeaLogFile = {}, QObject* parent = nullptr);
    // Positions from the sources that `createSource` makes (tests give a source of their own).
    explicit QtGeolocationService(SourceFactory createSource, QObject* parent = nullptr);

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
    using FirstAnswer = std::function<void(std::optional<GeoPosition> position,
                                           QGeoPositionInfoSource::Error error)>;
    QGeoPositionInfoSource* createSource(QObject* parent) const;
    // Starts `source` on the event loop and answers once, with its first position or its first
    // error other than a late update; the source then goes. Nothing is answered when `context`
    // is destroyed first. A position clears a refusal and AccessError records one.
    void runUntilFirstAnswer(QGeoPositionInfoSource* source, QObject* context, FirstAnswer done);

    QString m_nmeaLogFile;
    SourceFactory m_createSource;
    bool m_accessDenied = false;
};
