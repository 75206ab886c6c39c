// Start-up benchmark, run on demand: starts QuelvanDesktop (offscreen, with the demo devices)
// until its first screen has been shown and it exits (QUELVAN_EXIT_AFTER_FIRST_SCREEN=1), and
// a bare Qt Widgets window of the same size started and ended the same way; 15 runs each,
// alternating. Reports the median wall time and the median peak memory (the child's ru_maxrss)
// of each and their ratios; the target is QuelvanDesktop at most 1.5 times the bare window.
// Exits 0 when both ratios are within the target, 1 when one is over, 2 when a run failed.
//
//   bench_startup [runs] [name=library[:library...]]...
//
// Each name=libraries argument measures a group of libraries by what it costs the bare window:
// the bare window is run as often again with the group preloaded (LD_PRELOAD, so the libraries
// and everything they link are mapped and initialised before main), and the difference of its
// medians is reported. It does not change the exit status.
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
struct Run {
    double wallMs = 0;
    long maxRssKb = 0;
    bool ok = false;
};

Run runOnce(const char* program, const std::vector<std::string>& environment) {
    Run run;
    // What is printed so far must not be written again by the child's copy of the buffer.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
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
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

template <class T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    const std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen",
        "QUELVAN_EXIT_AFTER_FIRST_SCREEN=1",
        "QUELVAN_STILL_CAMERA=" QUELVAN_SOURCE_DIR "/tools/demo-devices/camera.png",
        "QUELVAN_NMEA_LOG=" QUELVAN_SOURCE_DIR "/tools/demo-devices/demo.nmea",
        "XDG_CONFIG_HOME=" + state,
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + state + "/no-bus",
    };

    std::vector<double> appWall, bareWall;
    std::vector<long> appRss, bareRss;
    for (int i = 0; i < runs; ++i) {
        const Run app = runOnce(QUELVAN_DESKTOP_EXE, environment);
        const Run bare = runOnce(BARE_WINDOW_EXE, environment);
        if (!app.ok || !bare.ok) {
            std::fprintf(stderr, "run %d failed (QuelvanDesktop %s, bare window %s)\n", i + 1,
                         app.ok ? "ok" : "failed", bare.ok ? "ok" : "failed");
            return 2;
        }
        appWall.push_back(app.wallMs);
        bareWall.push_back(bare.wallMs);
        appRss.push_back(app.maxRssKb);
        bareRss.push_back(bare.maxRssKb);
    }

    const double appMs = median(appWall), bareMs = median(bareWall);
    const double appMb = median(appRss) / 1024.0, bareMb = median(bareRss) / 1024.0;
    const double timeRatio = appMs / bareMs, memoryRatio = appMb / bareMb;
    std::printf("start-up to first screen, %d runs each, offscreen\n", runs);
    std::printf("%-16s %12s %16s\n", "", "median ms", "median peak MB");
    std::printf("%-16s %12.1f %16.1f\n", "QuelvanDesktop", appMs, appMb);
    std::printf("%-16s %12.1f %16.1f\n", "bare window", bareMs, bareMb);
    std::printf("ratio            %11.2fx %15.2fx   (target at most 1.50x)\n", timeRatio,
                memoryRatio);
    std::printf("time: %s, memory: %s\n", timeRatio <= 1.5 ? "within target" : "OVER target",
                memoryRatio <= 1.5 ? "within target" : "OVER target");

    if (argc > 2)
        std::printf("\nlibrary groups loaded into the bare window, %d runs each\n%-24s %10s %10s\n",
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
        std::vector<double> wall;
        std::vector<long> rss;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(BARE_WINDOW_EXE, preloaded);
            if (!run.ok) {
                std::fprintf(stderr, "group %s: run %d failed\n", group.c_str(), i + 1);
                return 2;
            }
            wall.push_back(run.wallMs);
            rss.push_back(run.maxRssKb);
        }
        std::printf("%-24s %+10.1f %+10.1f\n", group.substr(0, equals).c_str(),
                    median(wall) - bareMs, median(rss) / 1024.0 - bareMb);
    }
    rmdir(stateDir);
    return timeRatio <= 1.5 && memoryRatio <= 1.5 ? 0 : 1;
}
