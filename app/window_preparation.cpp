/*
 * Runs the window's start-up as a chain of callbacks: initialise, wait until ready to show, run
 * the steps in order, show, focus. Each stage starts the next from its own callback, and the
 * service is checked again each time because it may have been destroyed in between. Errors travel
 * as strings, where an empty one means success.
 */
#include "window_preparation.h"

#include "core/console.h"
#include "core/platform/window_service.h"

#include <functional>
#include <QPointer>
#include <vector>

namespace {
constexpr QSize kWindowSize(950, 750);
}

void prepareWindow(WindowService& window, Console& console, QObject* context) {
    QPointer<WindowService> service(&window);
    QPointer<Console> out(&console);
    window.ensureInitialized(context, [service, out, context] {
        if (!service)
            return;
        service->waitUntilReadyToShow(context, [service, out, context] {
            if (!service)
                return;
            WindowService& w = *service;
            using Step = std::function<QString()>;
            // The order matters: full screen, maximised and minimised states are left before the
            // size is set, and a state that does not apply counts as success. Equal minimum and
            // maximum sizes then fix the window at 950 by 750. The steps hold a plain reference to
            // the service, so they must run within this callback.
            std::vector<Step> steps = {
                [&w] { return w.isFullScreen() ? w.setFullScreen(false) : QString(); },
                [&w] { return w.isMaximized() ? w.unmaximize() : QString(); },
                [&w] { return w.isMinimized() ? w.restore() : QString(); },
                [&w] { return w.setSize(kWindowSize); },
                [&w] { return w.center(); },
                [&w] { return w.setMinimumSize(kWindowSize); },
                [&w] { return w.setMaximumSize(kWindowSize); },
                [&w] { return w.setFullScreen(false); },
                [&w] { return w.setBackgroundColor(Qt::transparent); },
            };
            // A failing call ends the preparation there, but the window is shown all the
            // same: a process that runs without a window is worse than a window not centred.
            for (const Step& step : steps) {
                const QString error = step();
                if (!error.isEmpty()) {
                    if (out)
                        out->line(QStringLiteral("Error al preparar la ventana: ") + error);
                    // If setSize() fails, for example, centring and everything after it are
                    // skipped, and show() comes next.
                    break;
                }
            }
            w.show(context, [service, out](QString error) {
                if (!error.isEmpty()) {
                    if (out)
                        out->line(QStringLiteral("Error al preparar la ventana: ") + error);
                    // A window that could not be shown is not given the focus.
                    return;
                }
                if (!service)
                    return;
                const QString focusError = service->focus();
                if (!focusError.isEmpty() && out)
                    out->line(QStringLiteral("Error al preparar la ventana: ") + focusError);
            });
        });
    });
}
