#pragma once

// Starts the app library as the host would, but with the test's own services: real QSettings
// in a temporary folder, the fakes for camera, positioning, browser and window, and the
// service host pointed at a loopback test server.

#include "app/app.h"
#include "core/clock.h"
#include "fakes.h"
#include "host/settings_preference_store.h"
#include "service_server.h"
#include "ui/platform/platform_services.h"

#include <chrono>
#include <memory>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

class Console;

class AppHarness {
public:
    // A test names only what it changes, in the order below: `{.start = false, .storedKeys =
    // {...}}`. Every member has an initialiser of its own: the compiler then takes a member
    // that a test leaves out as meant, not as forgotten.
    struct Options {
        bool start = true; // open "/home" at once
        // Keys written to the settings file before the app starts.
        QList<QPair<QString, QString>> storedKeys{};
        // Devices registered instead of the fakes (the host's adapters on devices of the
        // test's own); not owned.
        CameraService* camera = nullptr;
        GeolocationService* geolocation = nullptr;
        // A credential store instead of the in-memory one (`credentials`); not owned.
        CredentialStore* credentialStore = nullptr;
        // Requests go to a FakeTransport (`transport`) instead of over the wire.
        bool fakeTransport = false;
        // The day the screens take for today; the system's clock when null. Not owned.
        const Clock* clock = nullptr;
        // How long the login screen waits for the credential store.
        std::chrono::milliseconds credentialWait = remembered_password::kWaitLimit;
    };

    AppHarness();
    explicit AppHarness(Options options);
    ~AppHarness();

    // A service config that sends every request to `server` over HTTPS and trusts its
    // authority. No HTTP port is set: nothing may go over plain HTTP.
    void useServer(const ServiceServer& server);
    // As useServer, with `plain` as the service's HTTP port, which only a config with
    // plainHttp uses.
    void useServers(const TestHttpServer& plain, const ServiceServer& server);

    // Creates the app (if not created yet) and opens "/home" unless told otherwise.
    App& app();
    // Ends the app, as closing its window does, and starts it again on the same settings file
    // and services, as the next start would.
    App& restart();
    AppContext& context() { return app().context(); }
    Navigator& navigator();
    DialogOverlay& overlay();

    // A fresh store on the same settings file, as the next start of the app would read it.
    std::unique_ptr<SettingsPreferenceStore> reopenedSettings() const;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QByteArray settingsFileBytes() const;
    QString tempPath() const { return m_dir.path(); }

    QStringList consoleLines;
    QStringList errorLines;

    QWidget view;
    PlatformServices services;
    FakeCamera camera;
    FakeGeolocation geolocation;
    FakeUrlOpener urlOpener;
    FakeFolderService folder;
    FakeCredentialStore credentials;
    RecordingWindowService window;
    std::unique_ptr<SettingsPreferenceStore> preferences;
    ServiceConfig config;
    // With Options::fakeTransport, the app's transport once the app is made; owned by the app.
    FakeTransport* transport = nullptr;

private:
    void build();

    Options m_options;
    const SystemClock m_systemClock;
    QTemporaryDir m_dir;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<App> m_app;
};
