#pragma once

#include <functional>
#include <memory>

class CameraService;
class CredentialStore;
class FolderService;
class GeolocationService;
class HttpTransport;
class LocationService;
class PreferenceStore;
struct ProxySettings;
class ScreenService;
class UrlOpener;
class WindowService;

// The platform's services, which the host fills (registerGeneratedPlugins) before it runs the
// app's entry, in the order of the fields. A service the host could not make stays null. The
// struct does not own them; the app owns the transport it makes with `makeTransport`.
struct PlatformServices {
    CameraService* camera = nullptr;
    GeolocationService* geolocation = nullptr;
    // Registered so that the set of native services is complete; nothing in the app calls it.
    LocationService* location = nullptr;
    FolderService* folder = nullptr;
    // Reports the displays to the window service.
    ScreenService* screen = nullptr;
    PreferenceStore* preferences = nullptr;
    UrlOpener* urlOpener = nullptr;
    WindowService* window = nullptr;
    CredentialStore* credentials = nullptr;
    // Makes the service client's transport, through the site's proxies; the app calls it once,
    // at its start.
    std::function<std::unique_ptr<HttpTransport>(const ProxySettings&)> makeTransport;
};
