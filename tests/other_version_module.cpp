// A device module built for another version of the app: its metadata says 0.9. The loader
// must refuse it without opening it, so none of this code ever runs.
#include "host/device_module.h"

#include <QObject>

class OtherVersionModule : public QObject, public DeviceModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUELVAN_DEVICE_MODULE_IID FILE "other_version_module.json")
    Q_INTERFACES(DeviceModule)
public:
    CameraService* createCamera(QObject*) override { return nullptr; }
    GeolocationService* createGeolocation(const QString&, QObject*) override { return nullptr; }
};

#include "other_version_module.moc"
