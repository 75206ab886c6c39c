/*
 * Makes the native services from a table of names and factories, then hands each to the registry
 * in table order. The factories run only in the final loop, so an entry can use what an earlier
 * one made: the window service takes the screen service this way. A service the registry refuses
 * is deleted and reported, and the loop goes on with the next.
 */
#include "plugin_registration.h"

#include "core/console.h"
#include "core/platform/plugin_registry.h"
#include "keychain_credential_store.h"
#include "lazy_device_services.h"
#include "qt_folder_service.h"
#include "qt_location_service.h"
#include "qt_screen_service.h"
#include "qt_url_opener.h"
#include "qt_window_service.h"
#include "settings_preference_store.h"
#ifdef QUELVAN_DEMO_DEVICES
#include "still_image_camera_service.h"
#endif

#include <functional>
#include <QWidget>

namespace {
// Only demo builds read the variable; unset or empty, it falls through to the lazy camera, which
// shares its device loader with the geolocation service.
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

void registerGeneratedPlugins(PluginRegistry& registry, QWidget* window, Console* console) {
    // Set by the screen factory and read by the window factory, both through a reference. The
    // screen entry must stay ahead of the window entry, or the window service would be given null.
    QtScreenService* screens = nullptr;
    // The camera and the position open the device module on their first call, not here.
    auto* devices = new DeviceModuleLoader(DeviceModuleLoader::defaultPath(), console, window);
    const std::pair<const char*, std::function<QObject*()>> plugins[] = {
        {services::camera, [window, devices] { return createCamera(devices, window); }},
        {services::geolocation,
         [window, devices] { return new LazyGeolocationService(devices, nmeaLog(), window); }},
        {services::location, [window] { return new QtLocationService(window); }},
        {services::folder, [window] { return new QtFolderService(window); }},
        {services::screen,
         [window, &screens] {
             screens = new QtScreenService(window);
             return screens;
         }},
        {services::preferences,
         [window, console] {
             auto* store = new SettingsPreferenceStore(window);
             // A refusal the store already holds once constructed is written here; the store is
             // still returned for registration.
             if (console && !store->refusal().isEmpty())
                 console->line(store->refusal());
             return store;
         }},
        {services::urlOpener, [window] { return new QtUrlOpener(window); }},
        {services::window,
         [window, &screens]() -> QObject* {
             // Without a window the result is null, and the loop passes it to the registry like
             // any other.
             if (!window)
                 return nullptr;
             return new QtWindowService(window, screens, window);
         }},
        {services::credentials,
         [window] {
             return new KeychainCredentialStore(KeychainCredentialStore::defaultService, window);
         }},
    };
    for (const auto& [name, create] : plugins) {
        const QString serviceName = QString::fromLatin1(name);
        QObject* service = create();
        QString error;
        if (!registry.registerService(serviceName, service, &error)) {
            // Deleting a child QObject also detaches it from its parent, so the window will not
            // delete it a second time. A null service is harmless here.
            delete service;
            if (console)
                console->line(QStringLiteral("No se pudo registrar el servicio %1: %2")
                                  .arg(serviceName, error));
        }
    }
}
