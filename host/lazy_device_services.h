#pragma once

#include "core/platform/geolocation_service.h"
#include "module_loader.h"
#include "ui/platform/camera_service.h"

#include <QPointer>
#include <QString>

class Console;
class DeviceModule;

// Opens the device module (device_module.h) once, on the first call of module(). A module that
// is refused or cannot be opened writes one console line with its path and the reason, and the
// camera and the position then answer as unavailable for the rest of the run.
class DeviceModuleLoader : public ModuleLoader {
    Q_OBJECT
public:
    // `path` is the module's file; `console` may be null.
    DeviceModuleLoader(QString path, Console* console, QObject* parent = nullptr);

    // Where the module lives: next to the app library, in the build tree as once installed.
    static QString defaultPath();

    // The module, opened on the first call; nullptr when it cannot be opened.
    DeviceModule* module();
    // Whether module() has been called and opened the module.
    bool isLoaded() const { return m_module != nullptr; }

private:
    QPointer<Console> m_console;
    DeviceModule* m_module = nullptr;
};

// The camera service the app is given: opens the device module on its first call and hands
// every call to the module's camera. Without the module, the list of cameras answers an error
// and every preview shows the calm empty state and reports the camera unavailable.
class LazyCameraService : public CameraService {
    Q_OBJECT
public:
    LazyCameraService(DeviceModuleLoader* loader, QObject* parent = nullptr);

    void listCameras(QObject* context,
                     std::function<void(QStringList ids, QString error)> done) override;
    CameraPreview* createPreview(QWidget* parent) override;

    // The module's camera once made; nullptr before the first call or without the module.
    CameraService* camera() const { return m_camera; }

private:
    CameraService* resolve();

    QPointer<DeviceModuleLoader> m_loader;
    CameraService* m_camera = nullptr;
};

// The geolocation service the app is given: opens the device module on its first call and
// hands every call to the module's geolocation. Without the module, the location service is
// off, the permission cannot be determined and a position request answers an error.
class LazyGeolocationService : public GeolocationService {
    Q_OBJECT
public:
    // An empty `nmeaLogFile` uses the platform's default source, otherwise that log is replayed.
    LazyGeolocationService(DeviceModuleLoader* loader, QString nmeaLogFile = {},
                           QObject* parent = nullptr);

    void isLocationServiceEnabled(QObject* context, std::function<void(bool)> done) override;
    void checkPermission(QObject* context, std::function<void(LocationPermission)> done) override;
    void getCurrentPosition(
        LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
        std::function<void(std::optional<GeoPosition> position, QString error)> done) override;

    QString nmeaLogFile() const { return m_nmeaLogFile; }
    // The module's geolocation once made; nullptr before the first call or without the module.
    GeolocationService* geolocation() const { return m_geolocation; }

private:
    GeolocationService* resolve();

    QPointer<DeviceModuleLoader> m_loader;
    QString m_nmeaLogFile;
    GeolocationService* m_geolocation = nullptr;
};
