// demo-service: a stand-in for the time clock's web service on the loopback interface, with
// demo companies, employees and records, over HTTP and HTTPS.
//
//   demo-service --http-port N --https-port M --state DIR [--host 127.0.0.1]

#include "connection.h"
#include "db.h"
#include "guard.h"
#include "handlers.h"
#include "log.h"
#include "seed.h"
#include "tls.h"

#include <httplib.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Options {
    int httpPort = 0;
    int httpsPort = 0;
    fs::path state;
    std::string host = "127.0.0.1"; // a loopback address, as inet_ntop writes it
};

void usage(std::ostream& out) {
    out << "usage: demo-service --http-port N --https-port M --state DIR [--host 127.0.0.1]\n"
           "  Serves the demo web service on the loopback interface only. DIR holds the\n"
           "  certificates (ca.pem is the CA to trust) and the database; it is made if missing.\n";
}

std::optional<int> parsePort(const std::string& text) {
    int port = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, port);
    if (ec != std::errc{} || ptr != end || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Returns nothing after printing why the command line is not usable.
std::optional<Options> parseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::cerr << "demo-service: " << demo::logSafe(arg) << " needs a value\n";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--http-port" || arg == "--https-port") {
            const auto port = parsePort(value);
            if (!port) {
                std::cerr << "demo-service: not a port number: " << demo::logSafe(value) << "\n";
                return std::nullopt;
            }
            (arg == "--http-port" ? o.httpPort : o.httpsPort) = *port;
        } else if (arg == "--state") {
            o.state = value;
        } else if (arg == "--host") {
            // An address, never a name: what it resolves to is not the service's to check.
            const auto address = demo::loopbackAddress(value);
            if (!address) {
                std::cerr << "demo-service: --host must be a loopback address (127.0.0.1, any "
                             "other 127.x.y.z, or ::1), not "
                          << demo::logSafe(value) << "\n";
                return std::nullopt;
            }
            o.host = *address;
        } else {
            std::cerr << "demo-service: unknown option " << demo::logSafe(arg) << "\n";
            return std::nullopt;
        }
    }
    if (o.httpPort == 0 || o.httpsPort == 0 || o.state.empty()) {
        std::cerr << "demo-service: --http-port, --https-port and --state are required\n";
        return std::nullopt;
    }
    if (o.httpPort == o.httpsPort) {
        std::cerr << "demo-service: the HTTP and HTTPS ports must differ\n";
        return std::nullopt;
    }
    return o;
}

// Quick restarts may reuse the address, but a port that another process is listening on is
// refused (the library's default would let a second service share it silently).
void exclusivePort(int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::chrono::year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::chrono::year_month_day{std::chrono::year{tm.tm_year + 1900},
                                       std::chrono::month{unsigned(tm.tm_mon + 1)},
                                       std::chrono::day{unsigned(tm.tm_mday)}};
}

// SIGINT and SIGTERM, blocked in this thread and so in every thread started after it: sigwait
// takes them.
sigset_t blockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

// Both servers bound to their ports, or a line on standard error and false.
bool bindBoth(demo::GuardedServer& http, demo::GuardedTlsServer& https, const Options& o) {
    if (!http.bindTo(o.host, o.httpPort)) {
        std::cerr << "demo-service: cannot listen on " << o.host << ":" << o.httpPort << "\n";
        return false;
    }
    if (!https.bindTo(o.host, o.httpsPort)) {
        std::cerr << "demo-service: cannot listen on " << o.host << ":" << o.httpsPort << "\n";
        return false;
    }
    return true;
}

// Serves until SIGINT or SIGTERM, then stops both servers.
void serveUntilStopped(httplib::Server& http, httplib::Server& https, const sigset_t& stopSignals) {
    // A server that stops listening on its own ends the whole service.
    std::atomic<int> loopsEnded{0};
    auto serve = [&loopsEnded](httplib::Server& server) {
        if (!server.listen_after_bind())
            kill(getpid(), SIGTERM);
        ++loopsEnded;
    };
    std::thread httpThread(serve, std::ref(http));
    std::thread httpsThread(serve, std::ref(https));

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // stop() does nothing to a server whose loop has not started yet (a signal right after the
    // start line), so each server is stopped once its loop runs, until both loops have ended.
    bool httpStopped = false;
    bool httpsStopped = false;
    while (loopsEnded < 2) {
        if (!httpStopped && http.is_running()) {
            http.stop();
            httpStopped = true;
        }
        if (!httpsStopped && https.is_running()) {
            https.stop();
            httpsStopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    httpThread.join();
    httpsThread.join();
}

int run(const Options& o) {
    // Keys, certificates and the database are private to the user running the service.
    umask(077);
    fs::create_directories(o.state);
    const fs::path state = fs::absolute(o.state);

    const auto tls = demo::ensureCertificates(state);
    demo::Db db(state / "demo.sqlite");
    demo::seedDemoData(db, localToday());
    const sigset_t stopSignals = blockStopSignals();

    demo::GuardedServer http;
    demo::GuardedTlsServer https(tls.serverCert.c_str(), tls.serverKey.c_str());
    if (!https.is_valid()) {
        std::cerr << "demo-service: cannot load " << tls.serverCert << "\n";
        return 1;
    }
    for (httplib::Server* server :
         {static_cast<httplib::Server*>(&http), static_cast<httplib::Server*>(&https)}) {
        // Requests over the limit are refused from their headers; this is a second line.
        server->set_payload_max_length(demo::kMaxBodyBytes);
        server->set_socket_options(exclusivePort);
    }
    demo::installRoutes(http, db, "http", o.httpPort);
    demo::installRoutes(https, db, "https", o.httpsPort);
    if (!bindBoth(http, https, o))
        return 1;

    const std::string urlHost = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    demo::logLine("demo-service: http://" + urlHost + ":" + std::to_string(o.httpPort) +
                  " https://" + urlHost + ":" + std::to_string(o.httpsPort) +
                  " ca=" + tls.caCert.string());
    serveUntilStopped(http, https, stopSignals);
    demo::logLine("demo-service: stopped");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parseArguments(argc, argv);
    if (!options) {
        usage(std::cerr);
        return 2;
    }
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::cerr << "demo-service: " << e.what() << "\n";
        return 1;
    }
}
