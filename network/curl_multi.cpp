/*
 * Runs curl transfers without blocking, by joining curl's multi interface to Qt's event loop.
 * Through two callbacks curl asks for sockets to be watched and for a wake-up time, which become
 * notifiers and one single-shot timer. When either fires, control goes through act() into curl,
 * and then the finished transfers are collected and their owners told. The table of running
 * transfers ties an easy handle to its callback, and a handle absent from it is treated as already
 * ended or withdrawn.
 */
#include "curl_multi.h"

#include <QSocketNotifier>
#include <QTimer>

CurlMulti::CurlMulti(QObject* parent) : QObject(parent), m_multi(curl_multi_init()) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

CurlMulti::~CurlMulti() {
    // Callbacks still pending are dropped unrun, and the easy handles are detached but not freed,
    // since they belong to the callers.
    for (auto& [easy, done] : m_running)
        curl_multi_remove_handle(m_multi, easy);
    m_running.clear();
    curl_multi_cleanup(m_multi);
}

void CurlMulti::add(CURL* easy, Done done) {
    m_running[easy] = std::move(done);
    curl_multi_add_handle(m_multi, easy);
}

void CurlMulti::remove(CURL* easy) {
    // A handle whose end was already collected has no entry, so removing it again does nothing.
    if (m_running.erase(easy))
        curl_multi_remove_handle(m_multi, easy);
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto* multi = static_cast<CurlMulti*>(self);
    if (what == CURL_POLL_REMOVE)
        multi->unwatch(socket);
    else
        multi->watch(socket, what);
    return 0;
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* self) {
    auto* multi = static_cast<CurlMulti*>(self);
    if (timeoutMs < 0)
        multi->m_timer->stop();
    else
        multi->m_timer->start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

// Notifiers are only ever disabled and handed to deleteLater here: curl calls this from within
// a notifier's own signal.
void CurlMulti::watch(curl_socket_t socket, int what) {
    Watch& watch = m_watches[socket];
    auto ensure = [this, socket](QPointer<QSocketNotifier>& notifier, QSocketNotifier::Type type,
                                 int event, bool wanted) {
        if (!wanted) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, event] { act(socket, event); });
        }
        notifier->setEnabled(true);
    };
    // Going from CURL_POLL_IN to CURL_POLL_INOUT keeps the read notifier and adds a write one;
    // going back just disables the latter, ready for reuse.
    ensure(watch.read, QSocketNotifier::Read, CURL_CSELECT_IN,
           what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    ensure(watch.write, QSocketNotifier::Write, CURL_CSELECT_OUT,
           what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::unwatch(curl_socket_t socket) {
    const auto found = m_watches.find(socket);
    if (found == m_watches.end())
        return;
    for (QSocketNotifier* notifier : {found->second.read.data(), found->second.write.data()}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_watches.erase(found);
}

void CurlMulti::act(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    collectEnded();
}

// The transfers that curl has finished: each leaves the multi handle before its owner hears,
// so that the owner may free it or start another.
void CurlMulti::collectEnded() {
    const QPointer<CurlMulti> alive(this);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        // The code is copied out now because removing the handle below invalidates the message.
        const CURLcode code = message->data.result;
        const auto found = m_running.find(easy);
        if (found == m_running.end())
            continue;
        Done done = std::move(found->second);
        m_running.erase(found);
        curl_multi_remove_handle(m_multi, easy);
        done(code);
        // The one who heard may have ended the transport, this with it.
        if (!alive)
            return;
    }
}
