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

#include <memory>
#include <QApplication>

#ifdef NDEBUG
#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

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
    const SystemClock clock;
    MainWindow window;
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
