#pragma once

#include <curl/curl.h>

#include <functional>
#include <map>
#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QTimer;

// One curl multi handle driven by the event loop of the thread that made it: curl says which
// sockets to watch and when to call it back, and socket notifiers and one timer do so. Nothing
// here ever waits.
class CurlMulti : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(CURLcode)>;

    explicit CurlMulti(QObject* parent = nullptr);
    ~CurlMulti() override;

    // Starts the transfer of `easy`; `done` runs once when it has ended on its own, never from
    // within a call of curl's. The handle stays the caller's.
    void add(CURL* easy, Done done);
    // Stops the transfer of `easy` at once (its connection is closed or given back); `done`
    // does not run. Not to be called from within a callback of curl's.
    void remove(CURL* easy);

private:
    struct Watch {
        QPointer<QSocketNotifier> read;
        QPointer<QSocketNotifier> write;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);
    void collectEnded();

    CURLM* m_multi = nullptr;
    QTimer* m_timer = nullptr;
    std::map<curl_socket_t, Watch> m_watches;
    std::map<CURL*, Done> m_running;
};
