/*
 * An application-wide event filter waits for the first paint of a visible, focused QLineEdit, then
 * queues two event-loop turns: the first writes the measurements, the second quits. The figures
 * are read only when the line is written, so they include the work of that paint. The quit follows
 * even when no descriptor is named and nothing is written.
 */
#include "ready_for_input_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

namespace {
long peakResidentKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            // The number starts after the six characters of the label; strtol skips the blanks and
            // stops at the unit, so "VmHWM:   51200 kB" gives 51200. Without such a line the
            // result stays -1.
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

// The processor time of the whole process so far, all its threads, user and system, in µs.
long long processorMicroseconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    // The LL factor makes the sum 64-bit: 1 s and 250000 µs give 1250000.
    auto micro = [](const timeval& t) { return t.tv_sec * 1'000'000LL + t.tv_usec; };
    return micro(usage.ru_utime) + micro(usage.ru_stime);
}

void writeReport() {
    const char* fdText = std::getenv("QUELVAN_READY_FD");
    if (!fdText || !*fdText)
        return;
    char* end = nullptr;
    const long fd = std::strtol(fdText, &end, 10);
    // The whole text must be a number from 0 to 1023: "3" passes, "3x" leaves end at the x and
    // writes nothing.
    if (*end != '\0' || fd < 0 || fd > 1023)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "%lld %ld %lld\n",
                      static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec,
                      peakResidentKb(), processorMicroseconds());
    if (length > 0 && write(static_cast<int>(fd), line, static_cast<size_t>(length)) < 0)
        return; // the benchmark reports a run without its line
}
} // namespace

ReadyForInputExit::ReadyForInputExit(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

ReadyForInputExit::~ReadyForInputExit() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ReadyForInputExit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || m_done)
        return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || !field->hasFocus() || !field->isVisible())
        return false;
    // Set before the timer is queued, so a repaint in between cannot start a second report.
    m_done = true;
    // The field paints itself while this event is delivered; report after that.
    QTimer::singleShot(0, this, [] {
        writeReport();
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    return false;
}
