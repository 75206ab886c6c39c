#include "app/app.h"
#include "core/clock.h"
#include "core/console.h"
#include "ui/platform/platform_services.h"
#include "ui/shell.h"
#ifdef QUELVAN_DEMO_DEVICES
#include "ready_for_input_report.h"
#endif
#include "main_window.h"
#include "native_platform_services.h"
#include "single_instance.h"

#include <memory>
#include <QApplication>
#include <QWindow>

#ifdef NDEBUG
#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

namespace {
// The window of the app that runs already, brought before the user's other windows.
void bringToFront(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    if (QWindow* handle = window.windowHandle())
        handle->requestActivate();
}

// Whether the app runs already in this user's session; if so it has been asked to come to the
// front. One console line says either that or why the check could not be made.
bool runsAlready(const SingleInstance& instance, Console& console) {
    if (instance.role() == SingleInstance::Role::Second) {
        console.line(instance.handedOver()
                         ? QStringLiteral("La aplicación ya está abierta: se trae su ventana al "
                                          "frente.")
                         : QStringLiteral("La aplicación ya está abierta."));
        return true;
    }
    if (!instance.problem().isEmpty())
        console.line(QStringLiteral("No se pudo comprobar si la aplicación ya está abierta: ") +
                     instance.problem());
    return false;
}
} // namespace

int main(int argc, char* argv[]) {
#ifdef NDEBUG
    // A core dump would hold whatever the process held: the typed password among it.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#ifdef __linux__
    // The core-size limit binds only core files: a crash handler that the kernel feeds through
    // a pipe (systemd-coredump, apport) ignores it. A process that is not dumpable gets no core
    // at all, and its memory cannot be read through /proc or ptrace by the user's other
    // processes. The price: a debugger of the same user can no longer attach to a running
    // release build (gdb -p fails, and so do stack dumps of a hung process); debug builds, which
    // leave NDEBUG undefined, keep both.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quelvan"));
    QApplication::setApplicationName(QStringLiteral("QuelvanDesktop"));
    // Closing the main window, the last one, quits the application.
    QApplication::setQuitOnLastWindowClosed(true);

    Console console;
    SingleInstance instance(SingleInstance::defaultFolder(), QStringLiteral("quelvan-desktop"));
    if (runsAlready(instance, console))
        return 0;
    const SystemClock clock;
    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window] { bringToFront(window); });
    PlatformServices services;
    registerGeneratedPlugins(services, &window, &console);
    const std::unique_ptr<App> app = quelvanMain(services, window.contentView(), clock);

#ifdef QUELVAN_DEMO_DEVICES
    // For the start-up benchmark only: report and end once the first screen is ready for input.
    std::unique_ptr<ReadyForInputExit> exitWhenReady;
    if (qEnvironmentVariable("QUELVAN_EXIT_WHEN_READY") == QLatin1String("1"))
        exitWhenReady = std::make_unique<ReadyForInputExit>();
#endif

    return application.exec();
}
