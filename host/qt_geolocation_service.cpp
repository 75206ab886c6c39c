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
    return QGeoPositionInfoSource::AllPositioningMethods;
}
} // namespace

QtGeolocationService::QtGeolocationService(QString nmeaLogFile, QObject* parent)
    : GeolocationService(parent), m_nmeaLogFile(std::move(nmeaLogFile)) {}

QGeoPositionInfoSource* QtGeolocationService::createSource(QObject* parent) const {
    if (m_nmeaLogFile.isEmpty())
        return QGeoPositionInfoSource::createDefaultSource(parent);
    // An unreadable log is a location service that is off, not a source that never answers.
    if (!QFileInfo(m_nmeaLogFile).isReadable())
        return nullptr;
    const QVariantMap parameters{{QStringLiteral("nmea.source"), m_nmeaLogFile}};
    return QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, parent);
}

void QtGeolocationService::isLocationServiceEnabled(QObject* context,
                                                    std::function<void(bool)> done) {
    std::unique_ptr<QGeoPositionInfoSource> source(createSource(nullptr));
    const bool enabled = source != nullptr;
    QTimer::singleShot(0, context, [done, enabled] { done(enabled); });
}

void QtGeolocationService::checkPermission(QObject* context,
                                           std::function<void(LocationPermission)> done) {
    std::unique_ptr<QGeoPositionInfoSource> source(createSource(nullptr));
    LocationPermission permission = LocationPermission::WhileInUse;
    if (!source)
        permission = LocationPermission::UnableToDetermine;
    else if (m_accessDenied || source->error() == QGeoPositionInfoSource::AccessError)
        permission = LocationPermission::Denied;
    QTimer::singleShot(0, context, [done, permission] { done(permission); });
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

    // The request ends once: with its first position, its first real error, or the
    // destruction of the context that asked for it.
    QPointer<QObject> asker(context);
    const bool hasContext = context != nullptr;
    auto finish = [source, asker, hasContext, done](std::optional<GeoPosition> position,
                                                    QString error) {
        QObject::disconnect(source, &QGeoPositionInfoSource::positionUpdated, nullptr, nullptr);
        QObject::disconnect(source, &QGeoPositionInfoSource::errorOccurred, nullptr, nullptr);
        source->stopUpdates();
        source->deleteLater();
        if (asker || !hasContext)
            done(position, error);
    };
    connect(source, &QGeoPositionInfoSource::positionUpdated, source,
            [this, finish](const QGeoPositionInfo& info) {
                const QGeoCoordinate coordinate = info.coordinate();
                if (!info.isValid() || !coordinate.isValid())
                    return;
                m_accessDenied = false;
                finish(GeoPosition{coordinate.latitude(), coordinate.longitude()}, QString());
            });
    connect(source, &QGeoPositionInfoSource::errorOccurred, source,
            [this, finish](QGeoPositionInfoSource::Error error) {
                if (error == QGeoPositionInfoSource::UpdateTimeoutError)
                    return;
                if (error == QGeoPositionInfoSource::AccessError)
                    m_accessDenied = true;
                finish(std::nullopt, errorText(error));
            });
    if (context)
        connect(context, &QObject::destroyed, source, [source] {
            source->stopUpdates();
            source->deleteLater();
        });
    // Started on the event loop, so that every answer comes after this call has returned.
    QTimer::singleShot(0, source, [source] { source->startUpdates(); });
}
