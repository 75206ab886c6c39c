#include "app.h"

#include "app_session_actions.h"
#include "core/console.h"
#include "core/image_loader.h"
#include "core/platform/credential_store.h"
#include "core/platform/folder_service.h"
#include "core/platform/geolocation_service.h"
#include "core/platform/preference_store.h"
#include "core/platform/url_opener.h"
#include "core/platform/window_service.h"
#include "core/service_client.h"
#include "core/session.h"
#include "routes.h"
#include "ui/app_lifecycle.h"
#include "ui/dialog_overlay.h"
#include "ui/navigator.h"
#include "ui/platform/camera_service.h"
#include "ui/shell.h"
#include "ui/theme.h"
#include "window_preparation.h"

#include <QApplication>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// The four services that the app library needs from its start; one that is missing writes a
// console line naming it, and the start goes on.
void checkServices(const PlatformServices& services, Console& console) {
    const std::pair<const char*, bool> required[] = {
        {"geolocation", services.geolocation != nullptr},
        {"folder", services.folder != nullptr},
        {"preferences", services.preferences != nullptr},
        {"url_opener", services.urlOpener != nullptr},
    };
    for (const auto& [name, present] : required) {
        if (!present)
            console.line(QStringLiteral("No se pudo registrar el servicio %1: no está disponible")
                             .arg(QLatin1String(name)));
    }
}
// A transport that fails every request, for an app started without one: the start goes on,
// and each request answers as one whose connection could not be made.
class NoTransport : public HttpTransport {
public:
    void send(const HttpRequest&, QObject* context, Callback done) override {
        answerLater(context, std::move(done), HttpResult{});
    }
};

std::unique_ptr<HttpTransport> makeTransport(const PlatformServices& services,
                                             const ProxySettings& proxies, Console& console) {
    if (services.makeTransport) {
        if (std::unique_ptr<HttpTransport> made = services.makeTransport(proxies))
            return made;
    }
    console.line(QStringLiteral("No se pudo registrar el servicio transport: no está disponible"));
    return std::make_unique<NoTransport>();
}

// The service's settings: the ones given, or else those of the build defaults, the site file
// and the environment. Plain HTTP writes a warning line.
ServiceConfig chosenConfig(std::optional<ServiceConfig> config, Console& console) {
    if (!config)
        config = ServiceConfig::fromSystem(console);
    if (config->plainHttp)
        console.line(QStringLiteral("Servicio: HTTP sin cifrar activado: la contraseña y los "
                                    "registros viajan en claro"));
    return *std::move(config);
}

// The shell, which holds everything the app shows, laid into `view` when there is one.
Shell* shellIn(QWidget* view, AppLifecycle& lifecycle) {
    auto* shell = new Shell(view);
    shell->setPalette(theme::lightPalette());
    // Ctrl+Q ends the app from anywhere in it, dialogs included, as on any desktop; closing
    // the window does too. No other key does.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), shell);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &lifecycle, &AppLifecycle::requestQuit);
    if (view) {
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(shell);
    }
    return shell;
}

// A close of the window while a record is on its way waits for its answer, which then shows as
// usual; the loading overlay says why the window stays.
void holdCloseForRecords(AppLifecycle& lifecycle, QWidget* view, DialogOverlay& overlay) {
    if (view)
        lifecycle.watchWindow(view->window());
    QObject::connect(&lifecycle, &AppLifecycle::closeHeld, &overlay,
                     [&overlay] { overlay.setCaption(QStringLiteral("Enviando el registro…")); });
}

// Prepares the window through the platform's window service, or says that there is none.
void prepareWindowThrough(WindowService* window, Console& console, QObject* context) {
    if (window)
        prepareWindow(*window, console, context);
    else
        console.line(QStringLiteral("Error al preparar la ventana: no hay servicio de ventana"));
}
} // namespace

App::App(const PlatformServices& services, std::optional<ServiceConfig> config, QWidget* view,
         const Clock& clock, Options options, Console* console,
         std::unique_ptr<HttpTransport> transport)
    : QObject(nullptr) {
    // The app draws its own light look: a dark desktop palette would otherwise reach every
    // dialog, field, label and the calendar. The host's window may have been made before
    // this with the desktop's palette, and a palette set before the event loop runs does not
    // reach widgets that already exist: the shell, which holds everything the app shows,
    // takes it too.
    QApplication::setPalette(theme::lightPalette());
    if (!console) {
        m_ownConsole = std::make_unique<Console>();
        console = m_ownConsole.get();
    }
    m_console = console;
    checkServices(services, *m_console);
    const ServiceConfig serviceConfig = chosenConfig(std::move(config), *m_console);
    if (!transport)
        transport = makeTransport(services, serviceConfig.proxies, *m_console);
    m_client = std::make_unique<ServiceClient>(serviceConfig, std::move(transport));
    m_images = std::make_unique<ImageLoader>(*m_client);
    m_lifecycle = std::make_unique<AppLifecycle>(options.followApplicationState);
    m_session = std::make_unique<SessionStore>(services.preferences, *m_console);

    m_shell = shellIn(view, *m_lifecycle);

    m_sessionActions = std::make_unique<AppSessionActions>(
        *m_session, m_shell->navigator(), *m_client, services.urlOpener, *m_console);
    m_context.reset(new AppContext{
        *m_session,
        *m_sessionActions,
        services.credentials,
        services.camera,
        services.geolocation,
        services.folder,
        services.urlOpener,
        m_shell->navigator(),
        m_shell->overlay(),
        *m_client,
        *m_images,
        *m_console,
        *m_lifecycle,
        clock,
        options.credentialWait,
    });
    m_shell->navigator().setRoutes(routeTable(*m_context));

    holdCloseForRecords(*m_lifecycle, view, m_shell->overlay());

    if (options.prepareWindow)
        prepareWindowThrough(services.window, *m_console, this);
}

App::~App() {
    // Screens go before the services they use.
    delete m_shell;
}

void App::start() {
    m_shell->navigator().replaceRoute(QStringLiteral("/home"));
}

std::unique_ptr<App> quelvanMain(const PlatformServices& services, QWidget* view,
                                 const Clock& clock) {
    QApplication::setApplicationDisplayName(QString());
    auto app = std::make_unique<App>(services, std::nullopt, view, clock, App::Options{});
    app->start();
    return app;
}
