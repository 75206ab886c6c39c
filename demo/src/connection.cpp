#include "connection.h"

#include "log.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace demo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A connection's waits count from its accept, not from when a worker takes it up: one that
// waited its time in the queue behind the workers is dropped at once, so that a flood of idle
// or slow connections drains quickly instead of holding each worker in turn.
//
// A connection waits this long for the first byte of a request or of the TLS handshake ...
constexpr auto kIdle = 5s;
// ... then at most this long for each next byte ...
constexpr auto kInactivity = 5s;
// ... and the request line, headers and body (or the handshake) must be in within this long of
// that first byte (of the accept, for the connection's first), however steadily they trickle in.
constexpr auto kRequestDeadline = 10s;
// A connection, with all its requests and the waits between them, is done within this long of
// its accept: a request whose line and headers are still coming in then is cut off, an idle
// connection closed, and a request the service has taken up (its headers in and let through) is
// read and answered within its own deadline and is the connection's last. Without it one
// connection could carry request after slow request, each within its own deadline, for a minute.
constexpr auto kConnectionBudget = 15s;
// The client must take the answer within this long (and the same inactivity limit).
constexpr auto kAnswerDeadline = 10s;
// After an answer that ends the connection (a refused request's body was not read, or a client
// sent on), what the client still sends is read and dropped for at most this long: closing with
// unread bytes would send a reset, which can destroy the answer before the client reads it.
constexpr auto kLinger = 1s;
// Every wait is cut into slices this long, so that a server that stops is not held up.
constexpr auto kSlice = 200ms;
// The request line and headers; the body may then have the length the headers announced.
constexpr std::size_t kHeaderBytes = 32 * 1024;
constexpr std::size_t kRequestsPerConnection = 5;
// Workers per server at most: each connection gets a worker as it is accepted (one is started
// when none is free), so slow or idle connections, however many up to this, never keep one of
// the app's waiting. Beyond it connections wait in the queue, where their time runs.
constexpr std::size_t kMostWorkers = 512;

std::string inSeconds(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

// When the connection that the calling worker serves was accepted.
thread_local Clock::time_point tAcceptedAt;

// The library's pool of workers, which notes when each connection was accepted and grows, up to
// kMostWorkers, whenever a connection comes in while every worker is busy: a connection waits
// only for a worker to start, never for another connection to end. Workers stay for the next
// connections once started.
class Workers final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> serve) override {
        {
            const std::lock_guard lock(m_mutex);
            m_waiting.push_back([serve = std::move(serve), accepted = Clock::now()] {
                tAcceptedAt = accepted;
                serve();
            });
            if (m_waiting.size() > m_idle && m_threads.size() < kMostWorkers)
                m_threads.emplace_back([this] { work(); });
        }
        m_ready.notify_one();
    }

    void shutdown() override {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    // Serves connections as they come, until the server stops and none is left waiting.
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_ready.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            --m_idle;
            if (m_waiting.empty())
                return;
            std::function<void()> serve = std::move(m_waiting.front());
            m_waiting.pop_front();
            lock.unlock();
            serve();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_waiting;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

class Connection final : public httplib::Stream {
public:
    Connection(int fd, SSL* ssl, const std::atomic<socket_t>& listening,
               Clock::time_point acceptedAt)
        : fd_(fd), ssl_(ssl), listening_(listening), budgetEnd_(acceptedAt + kConnectionBudget),
          acceptedAt_(acceptedAt) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool is_readable() const override { return buffered() || await(POLLIN, readLimit()); }
    bool is_writable() const override { return await(POLLOUT, writeLimit()); }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(false, ip, port);
    }
    socket_t socket() const override { return fd_; }

    // The TLS handshake, bounded like a request.
    bool handshake();
    // Waits for the first byte of the next request; false when none came in time.
    bool awaitRequest();
    // Starts the deadline and the byte budget of the request whose first byte is in.
    void beginRequest();
    // The guard let the request through; its body may have the length its headers announced.
    void approve(std::size_t bodyBytes) {
        allowed_ = consumed_ + bodyBytes;
        bodyAllowed_ = true;
        approved_ = true;
    }
    // Whether the connection may carry another request after this answer (see
    // keepConnectionAfter); notes the decision for serve().
    bool keepAfter(int status);
    // Whether the answer to the current request left the connection open for another.
    bool kept() const { return kept_; }
    void closeAfter() { closeAfter_ = true; }
    int cutStatus() const { return cutStatus_; }
    const std::string& cutReason() const { return cutReason_; }
    // Ends TLS and closes the socket (after reading what a refused client still sends).
    void finish();

private:
    enum class Phase { Idle, Handshake, Request };
    // When a wait must end, and what the log says if it does.
    struct Limit {
        Clock::time_point until;
        const char* what; // nullptr: a quiet end (an idle connection)
        Clock::duration length;
    };

    bool buffered() const { return begin_ < end_ || (ssl_ && SSL_pending(ssl_) > 0); }
    bool fill();
    // When the connection's first exchange counts from the accept, else now.
    Clock::time_point start();
    Limit readLimit() const;
    Limit writeLimit() const;
    // Waits until the socket is ready for `events`; false when the limit passed (noted as a
    // cut unless the limit is a quiet one), the server stops or the socket failed.
    bool await(short events, const Limit& limit) const;
    bool poll(short events, Clock::time_point until) const;
    void cut(int status, std::string reason) const;
    void address(bool remote, std::string& ip, int& port) const;

    int fd_;
    SSL* ssl_;
    const std::atomic<socket_t>& listening_;
    char buffer_[16 * 1024];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    Phase phase_ = Phase::Idle;
    Clock::time_point idleUntil_{};
    Clock::time_point deadline_{};
    // The end of the connection's time (kConnectionBudget from its accept).
    const Clock::time_point budgetEnd_;
    mutable std::optional<Clock::time_point> answerDeadline_;
    std::size_t consumed_ = 0;
    std::size_t allowed_ = kHeaderBytes;
    bool bodyAllowed_ = false;
    // Per request: the guard let it through, and its answer keeps the connection open.
    bool approved_ = false;
    bool kept_ = false;
    bool closeAfter_ = false;
    bool tlsBroken_ = false;
    // The accept, until the connection's first exchange (handshake or request) has begun.
    std::optional<Clock::time_point> acceptedAt_;
    mutable int cutStatus_ = 0;
    mutable std::string cutReason_;
};

ssize_t Connection::read(char* ptr, size_t size) {
    if (size == 0)
        return 0;
    if (consumed_ >= allowed_) {
        cut(431, bodyAllowed_ ? "request longer than it announced"
                              : "request line and headers over " +
                                    std::to_string(kHeaderBytes / 1024) + " KiB");
        return -1;
    }
    if (begin_ == end_ && !fill())
        return -1;
    const std::size_t n = std::min({size, end_ - begin_, allowed_ - consumed_});
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    consumed_ += n;
    return static_cast<ssize_t>(n);
}

bool Connection::fill() {
    begin_ = end_ = 0;
    for (;;) {
        short wanted = POLLIN;
        if (ssl_) {
            ERR_clear_error();
            const int n = SSL_read(ssl_, buffer_, sizeof buffer_);
            if (n > 0) {
                end_ = static_cast<std::size_t>(n);
                return true;
            }
            const int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_WANT_WRITE) {
                wanted = POLLOUT;
            } else if (error != SSL_ERROR_WANT_READ) {
                tlsBroken_ = error != SSL_ERROR_ZERO_RETURN;
                return false;
            }
        } else {
            const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n > 0) {
                end_ = static_cast<std::size_t>(n);
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
        }
        if (!await(wanted, readLimit()))
            return false;
    }
}

ssize_t Connection::write(const char* ptr, size_t size) {
    if (size == 0)
        return 0;
    for (;;) {
        short wanted = POLLOUT;
        if (ssl_) {
            ERR_clear_error();
            const int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
            if (n > 0)
                return n;
            const int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_WANT_READ) {
                wanted = POLLIN;
            } else if (error != SSL_ERROR_WANT_WRITE) {
                tlsBroken_ = true;
                return -1;
            }
        } else {
            const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return -1;
        }
        if (!await(wanted, writeLimit()))
            return -1;
    }
}

Clock::time_point Connection::start() {
    const auto at = acceptedAt_.value_or(Clock::now());
    acceptedAt_.reset();
    return at;
}

bool Connection::handshake() {
    const auto started = start();
    phase_ = Phase::Idle;
    idleUntil_ = started + kIdle;
    if (!await(POLLIN, readLimit()))
        return false;
    phase_ = Phase::Handshake;
    deadline_ = started + kRequestDeadline;
    for (;;) {
        ERR_clear_error();
        const int result = SSL_accept(ssl_);
        if (result == 1)
            return true;
        const int error = SSL_get_error(ssl_, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            tlsBroken_ = true;
            return false;
        }
        if (!await(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, readLimit()))
            return false;
    }
}

bool Connection::awaitRequest() {
    if (Clock::now() >= budgetEnd_)
        return false;
    if (buffered())
        return true;
    phase_ = Phase::Idle;
    idleUntil_ = acceptedAt_.value_or(Clock::now()) + kIdle;
    return fill();
}

void Connection::beginRequest() {
    // The first request of a plain connection counts from the accept; any other from its
    // first byte.
    const auto started = acceptedAt_ ? start() : Clock::now();
    phase_ = Phase::Request;
    deadline_ = started + kRequestDeadline;
    answerDeadline_.reset();
    consumed_ = 0;
    allowed_ = kHeaderBytes;
    bodyAllowed_ = false;
    approved_ = false;
    kept_ = false;
}

bool Connection::keepAfter(int status) {
    // Whole: every byte the headers announced was read (a body left unread would be taken for
    // the next request).
    const bool whole = bodyAllowed_ && consumed_ == allowed_;
    kept_ = approved_ && whole && status >= 200 && status < 400 && cutStatus_ == 0 &&
            !closeAfter_ && Clock::now() < budgetEnd_;
    return kept_;
}

Connection::Limit Connection::readLimit() const {
    if (phase_ == Phase::Idle)
        return {std::min(idleUntil_, budgetEnd_), nullptr, kIdle};
    // A request the service has taken up is no longer cut by the connection's budget: its body
    // is read and it is answered within its own deadline.
    const auto budgetEnd = approved_ ? Clock::time_point::max() : budgetEnd_;
    const auto quiet = Clock::now() + kInactivity;
    if (quiet < std::min(deadline_, budgetEnd))
        return {quiet, "no byte for", kInactivity};
    if (budgetEnd < deadline_)
        return {budgetEnd_, "connection not done within", kConnectionBudget};
    return {deadline_,
            phase_ == Phase::Handshake ? "TLS handshake not done within"
                                       : "request not complete within",
            kRequestDeadline};
}

Connection::Limit Connection::writeLimit() const {
    const auto now = Clock::now();
    if (!answerDeadline_)
        answerDeadline_ = now + kAnswerDeadline;
    if (now + kInactivity < *answerDeadline_)
        return {now + kInactivity, "answer not read for", kInactivity};
    return {*answerDeadline_, "answer not read within", kAnswerDeadline};
}

bool Connection::await(short events, const Limit& limit) const {
    if (poll(events, limit.until))
        return true;
    if (limit.what && Clock::now() >= limit.until && listening_ != INVALID_SOCKET)
        cut(408, std::string(limit.what) + " " + inSeconds(limit.length));
    return false;
}

bool Connection::poll(short events, Clock::time_point until) const {
    for (;;) {
        if (listening_ == INVALID_SOCKET)
            return false;
        const auto now = Clock::now();
        if (now >= until)
            return false;
        const auto slice = std::chrono::ceil<std::chrono::milliseconds>(
            std::min<Clock::duration>(until - now, kSlice));
        pollfd p{fd_, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(slice.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

void Connection::cut(int status, std::string reason) const {
    if (cutStatus_ != 0)
        return;
    cutStatus_ = status;
    cutReason_ = std::move(reason);
}

void Connection::address(bool remote, std::string& ip, int& port) const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* a = reinterpret_cast<sockaddr*>(&storage);
    ip.clear();
    port = -1;
    if ((remote ? getpeername(fd_, a, &length) : getsockname(fd_, a, &length)) != 0)
        return;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(a, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

void Connection::finish() {
    if (ssl_) {
        if (!tlsBroken_ && SSL_is_init_finished(ssl_)) {
            ERR_clear_error();
            SSL_shutdown(ssl_);
        }
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (closeAfter_ && cutStatus_ == 0) {
        ::shutdown(fd_, SHUT_WR);
        const auto until = Clock::now() + kLinger;
        char sink[4096];
        while (Clock::now() < until) {
            const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !poll(POLLIN, until))
                break;
        }
    }
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
}

thread_local Connection* tCurrent = nullptr;

// Marks the connection that the calling worker serves, for the handlers' hooks below.
class Serving {
public:
    explicit Serving(Connection& c) { tCurrent = &c; }
    ~Serving() { tCurrent = nullptr; }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

using ProcessRequest = std::function<bool(httplib::Stream&, bool, bool&)>;

// One connection from its accept to its close: the handshake, then up to
// kRequestsPerConnection requests, each handed to the library's request processing.
bool serve(int fd, SSL_CTX* tls, const std::atomic<socket_t>& listening, const char* scheme,
           const ProcessRequest& process) {
    const int flags = fcntl(fd, F_GETFL);
    SSL* ssl = tls ? SSL_new(tls) : nullptr;
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 || (tls && !ssl) ||
        (ssl && SSL_set_fd(ssl, fd) != 1)) {
        SSL_free(ssl);
        ::close(fd);
        return false;
    }
    if (ssl)
        SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

    Connection connection(fd, ssl, listening, tAcceptedAt);
    bool ok = !ssl || connection.handshake();
    for (std::size_t left = kRequestsPerConnection; ok && left > 0; --left) {
        if (!connection.awaitRequest())
            break;
        connection.beginRequest();
        bool closedByClient = false;
        {
            Serving serving(connection);
            ok = process(connection, left == 1, closedByClient);
        }
        // Only an answer that the service gave to a whole request which the guard let through
        // leaves the connection open; after any other (the library's own refusals among them:
        // 400, 414, 431, ...) what follows on it may be the rest of a request not read.
        if (closedByClient || !connection.kept())
            break;
    }
    if (!connection.cutReason().empty()) {
        std::string ip;
        int port = 0;
        connection.get_remote_ip_and_port(ip, port);
        logLine("demo-service: " + std::string(scheme) + " connection from " + ip + ":" +
                std::to_string(port) + " cut off: " + connection.cutReason());
    }
    connection.finish();
    return ok;
}

// The library listens with a queue of 5 connections: a burst beyond it (a flood, or the app's
// requests arriving during one) is held back by the kernel and gets in only as the handshake is
// retried, seconds later. Listening again on the bound socket makes the queue as long as the
// system allows; the connections then wait in the workers' queue, where their time runs.
bool listenQueue(socket_t listening) {
    return ::listen(listening, SOMAXCONN) == 0;
}

template <typename Server> void bound(Server& server) {
    server.new_task_queue = [] { return new Workers; };
    // What the answers' Keep-Alive header says.
    server.set_keep_alive_max_count(kRequestsPerConnection);
    server.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kIdle).count());
}

} // namespace

GuardedServer::GuardedServer() {
    bound(*this);
}

bool GuardedServer::bindTo(const std::string& host, int port) {
    return bind_to_port(host, port) && listenQueue(svr_sock_);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    return serve(sock, nullptr, svr_sock_, "http",
                 [this](httplib::Stream& stream, bool close, bool& closed) {
                     return process_request(stream, close, closed, nullptr);
                 });
}

GuardedTlsServer::GuardedTlsServer(const char* certificateFile, const char* keyFile)
    : httplib::SSLServer(certificateFile, keyFile) {
    bound(*this);
    if (SSL_CTX* context = ssl_context())
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
}

bool GuardedTlsServer::bindTo(const std::string& host, int port) {
    return bind_to_port(host, port) && listenQueue(svr_sock_);
}

bool GuardedTlsServer::process_and_close_socket(socket_t sock) {
    return serve(sock, ssl_context(), svr_sock_, "https",
                 [this](httplib::Stream& stream, bool close, bool& closed) {
                     return process_request(stream, close, closed, nullptr);
                 });
}

void allowRequestBody(std::size_t bytes) {
    if (tCurrent)
        tCurrent->approve(bytes);
}

bool keepConnectionAfter(int status) {
    return tCurrent && tCurrent->keepAfter(status);
}

void closeAfterThisRequest() {
    if (tCurrent)
        tCurrent->closeAfter();
}

int requestCutOffStatus() {
    return tCurrent ? tCurrent->cutStatus() : 0;
}

} // namespace demo
