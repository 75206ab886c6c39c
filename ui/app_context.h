#pragma once

#include <chrono>

class AppLifecycle;
class CameraService;
class Clock;
class Console;
class CredentialStore;
class DialogOverlay;
class ErrorLog;
class FolderService;
class GeolocationService;
class ImageLoader;
class Navigator;
class PluginRegistry;
class PreferenceStore;
class ServiceClient;
class UrlOpener;

// What a screen receives through its constructor: the platform services, the one screen stack
// with its overlay, the service client, the diagnostics and the clock. Outlives every screen.
struct AppContext {
    PluginRegistry& platform;
    PreferenceStore* preferences;
    CredentialStore* credentials;
    CameraService* camera;
    GeolocationService* geolocation;
    FolderService* folder;
    UrlOpener* urlOpener;
    Navigator& navigator;
    DialogOverlay& overlay;
    ServiceClient& client;
    ImageLoader& images;
    Console& console;
    ErrorLog& errors;
    AppLifecycle& lifecycle;
    // Never null: the system clock, or a fixed one in tests.
    const Clock* clock;
    // How long the login screen waits for the credential store; tests shorten it.
    std::chrono::milliseconds credentialWait{10'000};
};
