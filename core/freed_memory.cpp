#include "freed_memory.h"

#include <atomic>
#include <cstdlib> // defines __GLIBC__ with the GNU C library
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freed_memory {

namespace {
// The trimming holds each arena's lock while it walks it, the interface thread's among them,
// for a few milliseconds in all. A second after the picture has arrived, its confirmation or
// its notice is on the screen and the employee reads it: the interface thread has nothing to
// draw then.
constexpr int kDelayMs = 1000;
} // namespace

void returnToSystemSoon() {
#if defined(__GLIBC__)
    static std::atomic<bool> pending{false};
    static QThreadPool thread;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || pending.exchange(true))
        return;
    QTimer::singleShot(kDelayMs, application, [] {
        thread.setMaxThreadCount(1);
        thread.start([] {
            pending = false;
            malloc_trim(0);
        });
    });
#endif
}

} // namespace freed_memory
