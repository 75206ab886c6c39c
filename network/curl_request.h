#pragma once

#include "core/http_transport.h"
#include "curl_hop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QPointer>

class CurlMulti;
class QTimer;

// One request of the transport's on its way, over one hop or, when it follows redirects,
// several: the time-out, or the inactivity limit and the deadline, run across all of them, and
// the size limit bounds what they deliver together. It answers its caller once and then
// deletes itself.
class CurlRequest : public QObject {
    Q_OBJECT
public:
    // What the transport gives each hop (authorities, proxy, the reach check).
    using Setup = std::function<HopSetup(const HttpRequest& hop)>;

    CurlRequest(const HttpRequest& request, Setup setup, QObject* context,
                HttpTransport::Callback done, QObject* parent);
    ~CurlRequest() override;

    void start();

signals:
    // A hop has ended on the wire: answered, failed, or aborted by a limit or a refusal.
    void hopEnded(const QUrl& url, bool aborted);

private slots:
    void timedOut();
    void wentQuiet();
    void ranOutOfTime();

private:
    void startClock();
    QTimer* startLimit(std::chrono::milliseconds after, void (CurlRequest::*reached)());
    void startHop();
    struct Refusal {
        QString why;
        HttpResult::Cause cause;
    };
    // Why the hop under way may not be sent at all, if so.
    std::optional<Refusal> refusalBeforeStart() const;
    void hopDone(CURLcode code);
    void follow();
    void refuse(const QString& why, HttpResult::Cause cause);
    void settle(HttpResult result);

    HttpRequest m_request;        // the hop under way: its address changes from hop to hop
    QString m_firstHost;          // the host that the extra certificates were given for
    QString m_proxy;              // the proxy of the hop under way, as a failure names it
    CurlMulti* m_multi = nullptr; // the one that runs the hop under way
    Setup m_setup;
    QPointer<QObject> m_caller;
    HttpTransport::Callback m_done;
    std::unique_ptr<CurlHop> m_hop;
    QTimer* m_inactivity = nullptr;
    qint64 m_spent = 0; // what the earlier hops delivered
    int m_hops = 0;     // redirects followed so far
    bool m_settled = false;
};
