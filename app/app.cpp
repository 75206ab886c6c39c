#include "app.h"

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
#include "network/curl_http_transport.h"
#include "routes.h"
#include "session_answers.h"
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
} // namespace

App::App(const PlatformServices& services, std::optional<ServiceConfig> config, QWidget* view,
         Options options, Console* console, ErrorLog* errors,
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
    if (!errors) {
        m_ownErrors = std::make_unique<ErrorLog>();
        errors = m_ownErrors.get();
    }
    m_console = console;
    m_errors = errors;
    checkServices(services, *m_console);
    if (!config)
        config = ServiceConfig::fromSystem(*m_console);
    if (config->plainHttp)
        m_console->line(QStringLiteral("Servicio: HTTP sin cifrar activado: la contraseña y los "
                                       "registros viajan en claro"));
    if (!transport)
        transport = std::make_unique<CurlHttpTransport>();
    m_client = std::make_unique<ServiceClient>(*config, std::move(transport));
    m_images = std::make_unique<ImageLoader>(*m_client);
    m_lifecycle = std::make_unique<AppLifecycle>(options.followApplicationState);
    m_clock = std::make_unique<SystemClock>();
    m_session = std::make_unique<SessionStore>(services.preferences, *m_console);

    m_shell = new Shell(view);
    m_shell->setPalette(theme::lightPalette());
    // Ctrl+Q ends the app from anywhere in it, dialogs included, as on any desktop; closing
    // the window does too. No other key does.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), m_shell);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, m_lifecycle.get(), &AppLifecycle::requestQuit);
    if (view) {
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_shell);
    }

    m_sessionAnswers = std::make_unique<SessionAnswers>(*m_session, m_shell->navigator(), *m_client,
                                                        services.urlOpener, *m_errors);
    m_context.reset(new AppContext{
        *m_session,
        *m_sessionAnswers,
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
        *m_errors,
        *m_lifecycle,
        m_clock.get(),
    });
    m_shell->navigator().setRoutes(routeTable(*m_context));

    if (options.prepareWindow) {
        if (services.window)
            prepareWindow(*services.window, *m_console, this);
        else
            m_console->line(
                QStringLiteral("Error al preparar la ventana: no hay servicio de ventana"));
    }
}

App::~App() {
    // Screens go before the services they use.
    delete m_shell;
}

void App::start() {
    m_shell->navigator().replaceRoute(QStringLiteral("/home"));
}

std::unique_ptr<App> quelvanMain(const PlatformServices& services, QWidget* view) {
    QApplication::setApplicationDisplayName(QString());
    auto app = std::make_unique<App>(services, std::nullopt, view, App::Options{});
    app->start();
    return app;
}
