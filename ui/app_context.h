#pragma once

#include <chrono>

class AppLifecycle;
class CameraService;
class Clock;
class Console;
class CredentialStore;
class DialogOverlay;
class FolderService;
class GeolocationService;
class ImageLoader;
class Navigator;
class ServiceClient;
class SessionActions;
class SessionStore;
class UrlOpener;

// What a screen receives through its constructor: the platform services, the one screen stack
// with its overlay, the service client, the diagnostics and the clock. Outlives every screen.
struct AppContext {
    // The session and the company design: the only way to the preference store.
    SessionStore& session;
    // What the side menu asks for: signing out, the privacy policy.
    SessionActions& sessionActions;
    CredentialStore* credentials;
    CameraService* camera;
    GeolocationService* geolocation;
    FolderService* folder;
    UrlOpener* urlOpener;
    Navigator& navigator;
    DialogOverlay& overlay;
    ServiceClient& client;
    ImageLoader& images;
    // Diagnostic lines and the log of unhandled errors.
    Console& console;
    AppLifecycle& lifecycle;
    // The system clock, or a fixed one in tests.
    const Clock& clock;
    // How long the login screen waits for the credential store.
    const std::chrono::milliseconds credentialWait;
};
