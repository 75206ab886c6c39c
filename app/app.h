#pragma once

#include "ui/app_context.h"

#include <memory>
#include <optional>
#include <QObject>

#include "core/clock.h"
#include "core/http_transport.h"
#include "core/service_config.h"
#include "ui/platform/platform_services.h"

class SessionAnswers;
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
    };

    // Without a config, the service host is read from the build defaults, the site file and the
    // environment. A config with plain HTTP writes a warning line.
    // Without a transport, requests go over libcurl (CurlHttpTransport).
    App(const PlatformServices& services, std::optional<ServiceConfig> config, QWidget* view,
        Options options, Console* console = nullptr, ErrorLog* errors = nullptr,
        std::unique_ptr<HttpTransport> transport = nullptr);
    ~App() override;

    AppContext& context() { return *m_context; }
    Shell& shell() { return *m_shell; }

    // Opens the initial route, "/home".
    void start();

private:
    std::unique_ptr<Console> m_ownConsole;
    std::unique_ptr<ErrorLog> m_ownErrors;
    Console* m_console;
    ErrorLog* m_errors;
    std::unique_ptr<ServiceClient> m_client;
    std::unique_ptr<ImageLoader> m_images;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<SessionStore> m_session;
    std::unique_ptr<SessionAnswers> m_sessionAnswers;
    Shell* m_shell;
    std::unique_ptr<AppContext> m_context;
};

// The entry of the app library: checks the platform's services, prepares the window and opens
// the login screen inside `view`.
std::unique_ptr<App> quelvanMain(const PlatformServices& services, QWidget* view);
