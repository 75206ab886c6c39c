/*
 * Takes the descriptor number from the environment, reads the monotonic clock, then the peak
 * memory from /proc, and sends both in a single write.
 */
#include "first_paint_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}
} // namespace

void reportFirstPaint() {
    const char* fdText = std::getenv("QUELVAN_FIRST_PAINT_FD");
    if (!fdText || !*fdText)
        return;
    char* end = nullptr;
    const long fd = std::strtol(fdText, &end, 10);
    // `end` reaches the terminator only when the whole text was a number: "7" passes, while "7x"
    // and "-1" end the call without a report.
    if (*end != '\0' || fd < 0 || fd > 1023)
        return;
    timespec now{};
    // Read before peakResidentKb() scans /proc, so that scan does not count towards the reported
    // time.
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int length = std::snprintf(
        line, sizeof line, "%lld %ld\n",
        static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec, peakResidentKb());
    if (length > 0 && write(static_cast<int>(fd), line, static_cast<size_t>(length)) < 0)
        return; // the benchmark reports a run without its line
}
