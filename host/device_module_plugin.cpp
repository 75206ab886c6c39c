// The entry of the device module: the Qt plug-in whose instance makes the adapters.
#include "device_module.h"
#include "qt_camera_service.h"
#include "qt_geolocation_service.h"

#include <QObject>

class QtDeviceModule : public QObject, public DeviceModule {
    Q_OBJECT
    // device_module.json: the app's version, written by CMake.
    Q_PLUGIN_METADATA(IID QUELVAN_DEVICE_MODULE_IID FILE "device_module.json")
    Q_INTERFACES(DeviceModule)
public:
    CameraService* createCamera(QObject* parent) override { return new QtCameraService(parent); }
    GeolocationService* createGeolocation(const QString& nmeaLogFile, QObject* parent) override {
        return new QtGeolocationService(nmeaLogFile, parent);
    }
};

#include "device_module_plugin.moc"
