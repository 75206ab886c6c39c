#include "native_platform_services.h"

#include "core/console.h"
#include "keychain_credential_store.h"
#include "lazy_device_services.h"
#include "lazy_transport.h"
#include "qt_folder_service.h"
#include "qt_location_service.h"
#include "qt_screen_service.h"
#include "qt_url_opener.h"
#include "qt_window_service.h"
#include "settings_preference_store.h"
#include "ui/platform/platform_services.h"
#ifdef QUELVAN_DEMO_DEVICES
#include "still_image_camera_service.h"
#endif

#include <QPointer>
#include <QWidget>

namespace {
CameraService* createCamera(DeviceModuleLoader* devices, QObject* owner) {
#ifdef QUELVAN_DEMO_DEVICES
    const QString stillImage = qEnvironmentVariable("QUELVAN_STILL_CAMERA");
    if (!stillImage.isEmpty())
        return new StillImageCameraService(stillImage, owner);
#endif
    return new LazyCameraService(devices, owner);
}

// The NMEA log to replay instead of the positioning service, or "" for the real one.
QString nmeaLog() {
#ifdef QUELVAN_DEMO_DEVICES
    return qEnvironmentVariable("QUELVAN_NMEA_LOG");
#else
    return QString();
#endif
}
} // namespace

void registerGeneratedPlugins(PlatformServices& services, QWidget* window, Console* console) {
    // Each service is made in its turn, so that the order above holds; one that cannot be made
    // is named on the console.
    auto registered = [console](const char* name, auto* service) {
        if (!service && console)
            console->line(QStringLiteral("No se pudo registrar el servicio %1: no implementation")
                              .arg(QLatin1String(name)));
        return service;
    };
    // The camera and the position open the device module on their first call, not here.
    auto* devices = new DeviceModuleLoader(DeviceModuleLoader::defaultPath(), console, window);
    services.camera = registered("camera", createCamera(devices, window));
    services.geolocation =
        registered("geolocation", new LazyGeolocationService(devices, nmeaLog(), window));
    services.location = registered("location", new QtLocationService(window));
    services.folder = registered("folder", new QtFolderService(window));
    auto* screens = new QtScreenService(window);
    services.screen = registered("screen", screens);
    auto* store = new SettingsPreferenceStore(window);
    if (console && !store->refusal().isEmpty())
        console->line(store->refusal());
    if (console)
        QObject::connect(store, &SettingsPreferenceStore::refused, console, &Console::line);
    services.preferences = registered("preferences", store);
    services.urlOpener = registered("url_opener", new QtUrlOpener(window));
    services.window =
        registered("window", window ? new QtWindowService(window, screens, window) : nullptr);
    services.credentials =
        registered("credentials",
                   new KeychainCredentialStore(KeychainCredentialStore::defaultService, window));
    // The transport opens the network module on the first request, not here.
    QPointer<NetworkModuleLoader> network =
        new NetworkModuleLoader(NetworkModuleLoader::defaultPath(), console, window);
    services.makeTransport = [network](const ProxySettings& proxies) {
        return std::make_unique<LazyTransport>(network, proxies);
    };
}
