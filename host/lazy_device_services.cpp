/*
 * Puts off making the camera and geolocation adapters until one of them is needed. Each service
 * call goes through resolve(), which gets the module from the loader, has it make the adapter and
 * keeps the pointer for later calls. The call is then forwarded with its arguments. When resolve()
 * gives null, later() posts a fallback answer to the event loop, so callers get it after their
 * call has returned; a preview request gets a placeholder widget instead.
 */
#include "lazy_device_services.h"

#include "core/console.h"
#include "device_module.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kCameraUnavailable = QStringLiteral("la cámara no está disponible");
const QString kLocationUnavailable = QStringLiteral("el servicio de ubicación no está disponible");

// Runs `answer` on the event loop; with a context, only while it lives.
void later(QObject* owner, QObject* context, std::function<void()> answer) {
    QPointer<QObject> caller(context);
    // A QPointer that was null from the start looks like one whose object has died, so this is
    // noted apart. Without a context the answer still runs; with a dead one it is dropped.
    const bool hasContext = context != nullptr;
    // `owner` is the timer's context: once the service is destroyed, no pending answer runs.
    QTimer::singleShot(0, owner, [caller, hasContext, answer = std::move(answer)] {
        if (hasContext && !caller)
            return;
        answer();
    });
}

// The preview without a camera module: the same calm empty state as a preview without a
// camera, and `unavailable` each time a camera is asked for.
class UnavailableCameraPreview : public CameraPreview {
public:
    explicit UnavailableCameraPreview(QWidget* parent) : CameraPreview(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* empty = new QLabel(QStringLiteral("Cámara no disponible"), this);
        empty->setObjectName(QStringLiteral("cameraUnavailable"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setStyleSheet(QStringLiteral("background: #2b2f33; color: #c7ccd1;"));
        layout->addWidget(empty);
    }

    void setCameraId(const QString&) override {
        // Posted and not emitted inside the call, so a caller that connects right after
        // setCameraId() still gets the signal. A preview deleted before then emits nothing.
        QTimer::singleShot(0, this, [this] { emit unavailable(kCameraUnavailable); });
    }
};
} // namespace

DeviceModuleLoader::DeviceModuleLoader(QString path, Console* console, QObject* parent)
    : ModuleLoader(std::move(path), parent), m_console(console) {}

QString DeviceModuleLoader::defaultPath() {
    return pathNextToApp(QStringLiteral(QUELVAN_DEVICE_MODULE_FILE));
}

DeviceModule* DeviceModuleLoader::module() {
    // Assigned on every call, null included, so isLoaded() follows the latest result. The lambda
    // lets the loader test for the interface, and the outer cast then turns the accepted object
    // into it.
    m_module = qobject_cast<DeviceModule*>(instanceOfKind(
        [](QObject* opened) { return qobject_cast<DeviceModule*>(opened) != nullptr; },
        QStringLiteral("no es un módulo de dispositivos"), m_console,
        QStringLiteral("No se pudo cargar el módulo de dispositivos %1: %2. La cámara y la "
                       "ubicación no están disponibles.")));
    return m_module;
}

LazyCameraService::LazyCameraService(DeviceModuleLoader* loader, QObject* parent)
    : CameraService(parent), m_loader(loader) {}

CameraService* LazyCameraService::resolve() {
    // Only a camera that was made is remembered: after a failure the next call asks the loader
    // again. A loader destroyed in the meantime reads as null and counts as no module.
    if (!m_camera && m_loader) {
        // The camera becomes a child of this service and is deleted with it, so the plain pointer
        // needs no delete.
        if (DeviceModule* module = m_loader->module())
            m_camera = module->createCamera(this);
    }
    return m_camera;
}

void LazyCameraService::listCameras(QObject* context,
                                    std::function<void(QStringList ids, QString error)> done) {
    if (CameraService* camera = resolve()) {
        // `done` is moved only in this branch, which returns; the fallback below still has it
        // whole. The geolocation methods follow the same pattern.
        camera->listCameras(context, std::move(done));
        return;
    }
    later(this, context, [done = std::move(done)] { done({}, kCameraUnavailable); });
}

CameraPreview* LazyCameraService::createPreview(QWidget* parent) {
    if (CameraService* camera = resolve())
        return camera->createPreview(parent);
    return new UnavailableCameraPreview(parent);
}

LazyGeolocationService::LazyGeolocationService(DeviceModuleLoader* loader, QString nmeaLogFile,
                                               QObject* parent)
    : GeolocationService(parent), m_loader(loader), m_nmeaLogFile(std::move(nmeaLogFile)) {}

GeolocationService* LazyGeolocationService::resolve() {
    if (!m_geolocation && m_loader) {
        // The log name is used only here, when the adapter is made; later calls reuse that
        // adapter.
        if (DeviceModule* module = m_loader->module())
            m_geolocation = module->createGeolocation(m_nmeaLogFile, this);
    }
    return m_geolocation;
}

void LazyGeolocationService::isLocationServiceEnabled(QObject* context,
                                                      std::function<void(bool)> done) {
    if (GeolocationService* geolocation = resolve()) {
        geolocation->isLocationServiceEnabled(context, std::move(done));
        return;
    }
    later(this, context, [done = std::move(done)] { done(false); });
}

void LazyGeolocationService::checkPermission(QObject* context,
                                             std::function<void(LocationPermission)> done) {
    if (GeolocationService* geolocation = resolve()) {
        geolocation->checkPermission(context, std::move(done));
        return;
    }
    // This callback has no error parameter, so a missing module shows only as this value, which is
    // neither a grant nor a denial.
    later(this, context, [done = std::move(done)] { done(LocationPermission::UnableToDetermine); });
}

void LazyGeolocationService::getCurrentPosition(
    LocationAccuracy accuracy, int distanceFilterMetres, QObject* context,
    std::function<void(std::optional<GeoPosition> position, QString error)> done) {
    if (GeolocationService* geolocation = resolve()) {
        geolocation->getCurrentPosition(accuracy, distanceFilterMetres, context, std::move(done));
        return;
    }
    // The error text tells the caller why there is no position.
    later(this, context, [done = std::move(done)] { done(std::nullopt, kLocationUnavailable); });
}
