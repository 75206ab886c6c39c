/*
 * Answers location questions by making a fresh position source for each request through one stored
 * factory, which the two constructors fill differently. Position requests and repeated permission
 * checks share runUntilFirstAnswer, which wires the source, starts it from the event loop and
 * disposes of it after one answer. What carries over between runs is m_accessDenied: an
 * AccessError sets it, a valid position clears it, and checkPermission reads it to choose between
 * an immediate answer and a real run.
 */
#include "qt_geolocation_service.h"

#include <memory>
#include <QFileInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QTimer>

namespace {
QString errorText(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("permiso de ubicación denegado");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("la fuente de ubicación se cerró");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("la fuente de ubicación no respondió");
    case QGeoPositionInfoSource::UnknownSourceError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return QStringLiteral("error desconocido de la fuente de ubicación");
}

QGeoPositionInfoSource::PositioningMethods methodsFor(LocationAccuracy accuracy) {
    switch (accuracy) {
    case LocationAccuracy::Lowest:
    case LocationAccuracy::Low:
        return QGeoPositionInfoSource::NonSatellitePositioningMethods;
    case LocationAccuracy::Medium:
    case LocationAccuracy::High:
    case LocationAccuracy::Best:
        break;
    }
    // Medium, High and Best leave the switch and land here, as would a value outside the
    // enumerators.
    return QGeoPositionInfoSource::AllPositioningMethods;
}
} // namespace

QtGeolocationService::QtGeolocationService(QString nmeaLogFile, QObject* parent)
    : GeolocationService(parent), m_nmeaLogFile(std::move(nmeaLogFile)) {
    // The path is captured by value, so the factory does not depend on the service object.
    m_createSource = [log = m_nmeaLogFile](QObject* owner) -> QGeoPositionInfoSource* {
        if (log.isEmpty())
            return QGeoPositionInfoSource::createDefaultSource(owner);
        // An unreadable log is a location service that is off, not a source that never answers.
        if (!QFileInfo(log).isReadable())
            return nullptr;
        const QVariantMap parameters{{QStringLiteral("nmea.source"), log}};
        return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, owner);
    };
}

QtGeolocationService::QtGeolocationService(SourceFactory createSource, QObject* parent)
    : GeolocationService(parent), m_createSource(std::move(createSource)) {}

QGeoPositionInfoSource* QtGeolocationService::createSource(QObject* parent) const {
    // Calling an empty std::function would throw, so a missing factory counts as having no source.
    return m_createSource ? m_createSource(parent) : nullptr;
}

void QtGeolocationService::isLocationServiceEnabled(QObject* context,
                                                    std::function<void(bool)> done) {
    // Made only to see whether it can be made: it is never started, and unique_ptr destroys it on
    // return.
    std::unique_ptr<QGeoPositionInfoSource> source(createSource(nullptr));
    const bool enabled = source != nullptr;
    QTimer::singleShot(0, context, [done, enabled] { done(enabled); });
}

void QtGeolocationService::checkPermission(QObject* context,
                                           std::function<void(LocationPermission)> done) {
    auto answer = [context, done](LocationPermission permission) {
        QTimer::singleShot(0, context, [done, permission] { done(permission); });
    };
    QGeoPositionInfoSource* source = createSource(this);
    if (!source) {
        answer(LocationPermission::UnableToDetermine);
        return;
    }
    // A source can carry the refusal from its creation, before any update is started, so the error
    // is read here as well as from errorOccurred.
    if (source->error() == QGeoPositionInfoSource::AccessError)
        m_accessDenied = true;
    if (!m_accessDenied) {
        delete source;
        answer(LocationPermission::WhileInUse);
        return;
    }
    // Refused before: ask the source again, since the user may have granted access meanwhile
    // (and nothing else asks for a position while the answer is "denied").
    runUntilFirstAnswer(
        source, context, [done](std::optional<GeoPosition>, QGeoPositionInfoSource::Error error) {
            // Only a renewed AccessError keeps the refusal. After a ClosedError the answer is
            // WhileInUse, yet m_accessDenied stays true, so the next check runs a source again.
            done(error == QGeoPositionInfoSource::AccessError ? LocationPermission::Denied
                                                              : LocationPermission::WhileInUse);
        });
}

void QtGeolocationService::getCurrentPosition(
    LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
    std::function<void(std::optional<GeoPosition>, QString)> done) {
    Q_UNUSED(distanceFilterMetres); // see the class comment
    QGeoPositionInfoSource* source = createSource(this);
    if (!source) {
        QTimer::singleShot(0, context, [done] {
            done(std::nullopt, QStringLiteral("el servicio de ubicación no está disponible"));
        });
        return;
    }
    source->setPreferredPositioningMethods(methodsFor(accuracy));
    runUntilFirstAnswer(
        source, context,
        [done](std::optional<GeoPosition> position, QGeoPositionInfoSource::Error error) {
            // An empty text marks success. A position comes with NoError, which errorText would
            // turn into the unknown error message.
            done(position, position ? QString() : errorText(error));
        });
}

void QtGeolocationService::runUntilFirstAnswer(QGeoPositionInfoSource* source, QObject* context,
                                               FirstAnswer done) {
    // The handlers below use this; as a child, the source goes with the service and takes its
    // connections and pending start along.
    source->setParent(this);
    // The run ends once: with its first position, its first real error, or the destruction of
    // the context that asked for it.
    QPointer<QObject> asker(context);
    // A destroyed context and one never given both read as null in the QPointer. This flag tells
    // them apart, so a request without a context is still answered.
    const bool hasContext = context != nullptr;
    auto finish = [source, asker, hasContext, done](std::optional<GeoPosition> position,
                                                    QGeoPositionInfoSource::Error error) {
        // Disconnected first, because the source lives on until deleteLater takes effect and
        // another signal in between would call done twice.
        QObject::disconnect(source, &QGeoPositionInfoSource::positionUpdated, nullptr, nullptr);
        QObject::disconnect(source, &QGeoPositionInfoSource::errorOccurred, nullptr, nullptr);
        source->stopUpdates();
        // Deferred, since this runs inside a signal that the source itself is emitting.
        source->deleteLater();
        if (asker || !hasContext)
            done(position, error);
    };
    connect(source, &QGeoPositionInfoSource::positionUpdated, source,
            [this, finish](const QGeoPositionInfo& info) {
                const QGeoCoordinate coordinate = info.coordinate();
                // An invalid fix does not end the run; the connections stay and the next update is
                // awaited.
                if (!info.isValid() || !coordinate.isValid())
                    return;
                m_accessDenied = false;
                finish(GeoPosition{coordinate.latitude(), coordinate.longitude()},
                       QGeoPositionInfoSource::NoError);
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, source,
            [this, finish](QGeoPositionInfoSource::Error error) {
                if (error == QGeoPositionInfoSource::UpdateTimeoutError)
                    return;
                if (error == QGeoPositionInfoSource::AccessError)
                    m_accessDenied = true;
                finish(std::nullopt, error);
            });
    if (context)
        connect(context, &QObject::destroyed, source, [source] {
            // The run ends unanswered here. With the source as receiver, this connection
            // disappears once the source is deleted.
            source->stopUpdates();
            source->deleteLater();
        });
    // Started on the event loop, so that every answer comes after the call has returned.
    QTimer::singleShot(0, source, [source] { source->startUpdates(); });
}
