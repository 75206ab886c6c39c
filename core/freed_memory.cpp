#include "freed_memory.h"

#include <atomic>
#include <cstdlib> // defines __GLIBC__ with the GNU C library
#include <QThreadPool>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freed_memory {

void returnToSystemSoon() {
#if defined(__GLIBC__)
    static std::atomic<bool> pending{false};
    static QThreadPool thread;
    if (pending.exchange(true))
        return;
    thread.setMaxThreadCount(1);
    thread.start([] {
        pending = false;
        malloc_trim(0);
    });
#endif
}

} // namespace freed_memory
