// Start-up benchmark, run on demand: starts QuelvanDesktop (offscreen, with the demo devices)
// until its first screen is ready for input, as the user meets it: the login form painted with
// the caret in its first field. Against it, a bare Qt Widgets window of the same size with a
// small form (three fields, a check box, a button) and the caret in its first field, started
// the same way; 15 runs each, alternating. Each program writes, one turn of the event loop after
// its focused field has been painted, the monotonic time, its peak resident memory and its
// processor time so far to a pipe (QUELVAN_READY_FD, the same code in both: ReadyForInputExit),
// then ends one turn later (QUELVAN_EXIT_WHEN_READY=1).
//
// Reports the medians of the time from fork to ready, of the processor time and of the peak
// memory up to it, with their ratios: the targets are QuelvanDesktop at most 1.5 times the bare
// window's time and processor time, and at most 1.2 times its peak memory. Also reported,
// not judged: the time until the process has ended and its peak memory over its whole life
// (ru_maxrss), which include the process's exit.
// Exits 0 when the three ratios are within their targets, 1 when one is over, 2 when a run
// failed.
//
//   bench_startup [runs] [name=library[:library...]]...
//
// Each name=libraries argument measures a group of libraries by what it costs the bare window
// until it is ready: the bare window is run as often again with the group preloaded
// (LD_PRELOAD, so the libraries and everything they link are mapped and initialised before
// main), alternating with runs without it, and the differences of the medians are reported.
// They do not change the exit status.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// The targets: the app's time and processor time to ready at most 1.5 times the bare window's,
// its peak memory by then at most 1.2 times.
constexpr double kTimeTarget = 1.5;
constexpr double kMemoryTarget = 1.2;

struct Run {
    double readyMs = 0;    // fork to ready for input
    long readyPeakKb = 0;  // peak resident memory up to it
    double readyCpuMs = 0; // processor time up to it, all threads
    double wallMs = 0;     // fork to the end of the process
    long maxRssKb = 0;     // peak resident memory of the whole process
    bool ok = false;
};

// The child's line "<monotonic ns> <peak kB> <processor µs>", or false.
bool readReadyReport(int fd, long long& ns, long& kb, long long& cpuUs) {
    char line[128] = {};
    size_t used = 0;
    ssize_t got = 0;
    while (used < sizeof line - 1 && (got = read(fd, line + used, sizeof line - 1 - used)) > 0)
        used += static_cast<size_t>(got);
    return std::sscanf(line, "%lld %ld %lld", &ns, &kb, &cpuUs) == 3;
}

Run runOnce(const char* program, const std::vector<std::string>& environment) {
    Run run;
    int report[2];
    if (pipe(report) != 0)
        return run;
    // What is printed so far must not be written again by the child's copy of the buffer.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return run;
    }
    if (pid == 0) {
        close(report[0]);
        if (report[1] != 3) {
            dup2(report[1], 3);
            close(report[1]);
        }
        putenv(const_cast<char*>("QUELVAN_READY_FD=3"));
        for (const std::string& assignment : environment)
            putenv(const_cast<char*>(assignment.c_str()));
        // The programs' own diagnostics are not part of the measurement.
        if (!std::getenv("BENCH_VERBOSE")) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    long long readyNs = 0;
    long readyKb = 0;
    long long readyCpuUs = 0;
    const bool reported = readReadyReport(report[0], readyNs, readyKb, readyCpuUs);
    close(report[0]);
    if (waited != pid || !reported)
        return run;
    // steady_clock is the same monotonic clock the child read.
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    run.readyMs = (readyNs - startNs) / 1e6;
    run.readyPeakKb = readyKb;
    run.readyCpuMs = readyCpuUs / 1e3;
    run.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    run.maxRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

template <class T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Medians {
    double readyMs, readyCpuMs, readyPeakMb, wallMs, maxRssMb;
};

Medians medians(const std::vector<Run>& runs) {
    std::vector<double> ready, readyCpu, readyPeak, wall, maxRss;
    for (const Run& run : runs) {
        ready.push_back(run.readyMs);
        readyCpu.push_back(run.readyCpuMs);
        readyPeak.push_back(run.readyPeakKb / 1024.0);
        wall.push_back(run.wallMs);
        maxRss.push_back(run.maxRssKb / 1024.0);
    }
    return {median(ready), median(readyCpu), median(readyPeak), median(wall), median(maxRss)};
}
} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    char stateDir[] = "/tmp/bench_startup-XXXXXX";
    if (!mkdtemp(stateDir)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string state = stateDir;
    // A display with room for the 950 by 750 window, as the normal start has: the offscreen
    // platform's own is 800 by 600, on which the app's window would scroll its page.
    const std::string screenFile = state + "/screen.json";
    if (std::FILE* screen = std::fopen(screenFile.c_str(), "w")) {
        std::fputs("{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, "
                   "\"width\": 1920, \"height\": 1080}]}\n",
                   screen);
        std::fclose(screen);
    }
    const std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen:configfile=" + screenFile,
        "QUELVAN_EXIT_WHEN_READY=1",
        "QUELVAN_STILL_CAMERA=" QUELVAN_SOURCE_DIR "/tools/demo-devices/camera.png",
        "QUELVAN_NMEA_LOG=" QUELVAN_SOURCE_DIR "/tools/demo-devices/demo.nmea",
        "XDG_CONFIG_HOME=" + state,
        // The app's lock and socket (one app per user session) in a folder of the benchmark's
        // own: an app the user runs meanwhile is not asked to come to the front.
        "XDG_RUNTIME_DIR=" + state,
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + state + "/no-bus",
    };

    std::vector<Run> appRuns, bareRuns;
    for (int i = 0; i < runs; ++i) {
        const Run app = runOnce(QUELVAN_DESKTOP_EXE, environment);
        const Run bare = runOnce(BARE_WINDOW_EXE, environment);
        if (!app.ok || !bare.ok) {
            std::fprintf(stderr, "run %d failed (QuelvanDesktop %s, bare window %s)\n", i + 1,
                         app.ok ? "ok" : "failed", bare.ok ? "ok" : "failed");
            return 2;
        }
        appRuns.push_back(app);
        bareRuns.push_back(bare);
    }

    const Medians app = medians(appRuns), bare = medians(bareRuns);
    const double timeRatio = app.readyMs / bare.readyMs;
    const double cpuRatio = app.readyCpuMs / bare.readyCpuMs;
    const double memoryRatio = app.readyPeakMb / bare.readyPeakMb;
    std::printf("start-up, %d runs each, alternating, offscreen (medians)\n", runs);
    std::printf("%-16s %12s %12s %14s %12s %12s\n", "", "ready ms", "cpu ms then", "peak MB then",
                "ended ms", "peak MB all");
    for (const auto& [name, m] : {std::pair{"QuelvanDesktop", app}, std::pair{"bare window", bare}})
        std::printf("%-16s %12.1f %12.1f %14.1f %12.1f %12.1f\n", name, m.readyMs, m.readyCpuMs,
                    m.readyPeakMb, m.wallMs, m.maxRssMb);
    std::printf("ratio            %11.2fx %11.2fx %13.2fx %11.2fx %11.2fx\n", timeRatio, cpuRatio,
                memoryRatio, app.wallMs / bare.wallMs, app.maxRssMb / bare.maxRssMb);
    auto verdict = [](double ratio, double target) {
        return ratio <= target ? "within target" : "OVER target";
    };
    const bool within =
        timeRatio <= kTimeTarget && cpuRatio <= kTimeTarget && memoryRatio <= kMemoryTarget;
    std::printf("ready for input, targets %.2fx time, %.2fx memory: time %s, processor time %s, "
                "memory %s\n",
                kTimeTarget, kMemoryTarget, verdict(timeRatio, kTimeTarget),
                verdict(cpuRatio, kTimeTarget), verdict(memoryRatio, kMemoryTarget));

    if (argc > 2)
        std::printf("\nlibrary groups loaded into the bare window (ready), %d runs each, "
                    "alternating with the bare window\n%-24s %10s %10s\n",
                    runs, "", "+ms", "+MB");
    for (int g = 2; g < argc; ++g) {
        const std::string group = argv[g];
        const size_t equals = group.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "not a name=libraries group: %s\n", group.c_str());
            return 2;
        }
        std::vector<std::string> preloaded = environment;
        preloaded.push_back("LD_PRELOAD=" + group.substr(equals + 1));
        std::vector<Run> with, without;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(BARE_WINDOW_EXE, preloaded);
            const Run plain = runOnce(BARE_WINDOW_EXE, environment);
            if (!run.ok || !plain.ok) {
                std::fprintf(stderr, "group %s: run %d failed\n", group.c_str(), i + 1);
                return 2;
            }
            with.push_back(run);
            without.push_back(plain);
        }
        const Medians a = medians(with), b = medians(without);
        std::printf("%-24s %+10.1f %+10.1f\n", group.substr(0, equals).c_str(),
                    a.readyMs - b.readyMs, a.readyPeakMb - b.readyPeakMb);
    }
    std::remove(screenFile.c_str());
    std::remove((state + "/quelvan-desktop.lock").c_str());
    rmdir(stateDir);
    return within ? 0 : 1;
}
