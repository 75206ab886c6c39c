#include "app/app.h"
#include "core/console.h"
#include "core/platform/plugin_registry.h"
#include "ui/shell.h"
#ifdef QUELVAN_DEMO_DEVICES
#include "first_screen_exit.h"
#endif
#include "main_window.h"
#include "plugin_registration.h"

#include <memory>
#include <QApplication>

#ifdef NDEBUG
#include <sys/resource.h>
#endif

int main(int argc, char* argv[]) {
#ifdef NDEBUG
    // A core dump would hold whatever the process held: the typed password among it.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quelvan"));
    QApplication::setApplicationName(QStringLiteral("QuelvanDesktop"));
    // Closing the main window, the last one, quits the application.
    QApplication::setQuitOnLastWindowClosed(true);

    Console console;
    MainWindow window;
    PluginRegistry registry;
    registerGeneratedPlugins(registry, &window, &console);
    const std::unique_ptr<App> app = quelvanMain(registry, window.contentView());

#ifdef QUELVAN_DEMO_DEVICES
    // For the start-up benchmark only: end once the first screen has been shown.
    std::unique_ptr<FirstScreenExit> exitAfterFirstScreen;
    if (qEnvironmentVariable("QUELVAN_EXIT_AFTER_FIRST_SCREEN") == QLatin1String("1"))
        exitAfterFirstScreen =
            std::make_unique<FirstScreenExit>(&window, &app->shell().navigator());
#endif

    return application.exec();
}
