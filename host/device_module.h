#pragma once

#include <QtPlugin>

class CameraService;
class GeolocationService;
class QObject;
class QString;

// The camera and geolocation adapters on QtMultimedia and QtPositioning, built as a module of
// their own (quelvan-devices) that the host opens on the first use of a camera or a position:
// the login form comes up without those libraries and what they pull in (codecs, sound
// servers, positioning plug-ins).
class DeviceModule {
public:
    virtual ~DeviceModule() = default;
    // The camera service on QtMultimedia, owned by `parent`.
    virtual CameraService* createCamera(QObject* parent) = 0;
    // The geolocation service on QtPositioning, owned by `parent`; an empty `nmeaLogFile` uses
    // the platform's default position source, otherwise that log is replayed.
    virtual GeolocationService* createGeolocation(const QString& nmeaLogFile, QObject* parent) = 0;

protected:
    DeviceModule() = default;
    Q_DISABLE_COPY_MOVE(DeviceModule)
};

#define QUELVAN_DEVICE_MODULE_IID "mx.quelvan.desktop.DeviceModule/1"
Q_DECLARE_INTERFACE(DeviceModule, QUELVAN_DEVICE_MODULE_IID)
