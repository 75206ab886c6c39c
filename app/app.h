#pragma once

#include "ui/app_context.h"

#include <chrono>
#include <memory>
#include <optional>
#include <QObject>

#include "core/clock.h"
#include "core/http_transport.h"
#include "core/service_config.h"
#include "login/remembered_password.h"
#include "ui/platform/platform_services.h"

class AppSessionActions;
class QWidget;
class SessionStore;
class Shell;

// The app library: everything the user sees in the window. The host fills the platform's
// services and runs `quelvanMain`.
class App : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool followApplicationState = true; // tests drive the lifecycle themselves
        bool prepareWindow = true;
        // How long the login screen waits for the credential store; tests shorten it.
        std::chrono::milliseconds credentialWait = remembered_password::kWaitLimit;
    };

    // Without a config, the service host is read from the build defaults, the site file and the
    // environment. A config with plain HTTP writes a warning line.
    // `clock` tells the screens what day it is; it outlives the app.
    // Without a transport, the app makes one with the services' `makeTransport`.
    App(const PlatformServices& services, std::optional<ServiceConfig> config, QWidget* view,
        const Clock& clock, Options options, Console* console = nullptr,
        std::unique_ptr<HttpTransport> transport = nullptr);
    ~App() override;

    AppContext& context() { return *m_context; }
    Shell& shell() { return *m_shell; }

    // Opens the initial route, "/home".
    void start();

private:
    std::unique_ptr<Console> m_ownConsole;
    Console* m_console;
    std::unique_ptr<ServiceClient> m_client;
    std::unique_ptr<ImageLoader> m_images;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<AppSessionActions> m_sessionActions;
    Shell* m_shell;
    std::unique_ptr<AppContext> m_context;
};

// The entry of the app library: checks the platform's services, prepares the window and opens
// the login screen inside `view`. `clock` outlives the app.
std::unique_ptr<App> quelvanMain(const PlatformServices& services, QWidget* view,
                                 const Clock& clock);
