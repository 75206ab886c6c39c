#pragma once

#include "answer_head.h"
#include "core/http_transport.h"

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <QByteArray>
#include <QString>

class CurlMulti;
struct sockaddr;
struct x509_store_st;

// What a hop takes from its transport beside the request.
struct HopSetup {
    CurlMulti* multi = nullptr;   // the multi handle that runs it
    QByteArray systemAuthorities; // the system's authorities: a folder of hashed PEM files
    QByteArray extraAuthorities;  // PEM certificates trusted beside them
    QByteArray proxy;             // the proxy the hop goes through; empty: none
    // Whether a connection may be made to this address; none: to any.
    std::function<bool(const sockaddr&)> mayConnect;
};

// One request on the wire: one easy handle, its headers and body, and what its answer has
// delivered so far. Its callbacks only record and, to refuse an answer, tell curl to stop; the
// request that owns the hop reads the outcome once curl reports the transfer ended.
class CurlHop {
public:
    // `spent`: the body bytes the earlier hops of its chain delivered, which count against the
    // request's limit; `alive`: runs whenever a byte moves.
    CurlHop(const HttpRequest& request, qint64 spent, const HopSetup& setup,
            std::function<void()> alive);
    ~CurlHop();
    CurlHop(const CurlHop&) = delete;
    CurlHop& operator=(const CurlHop&) = delete;

    CURL* handle() const { return m_easy; }
    const QUrl& url() const { return m_url; }
    int status() const { return m_head.status(); }
    const QByteArray& location() const { return m_head.location(); }
    qint64 bodySize() const { return m_body.size(); }
    // Whether one of the hop's own checks stopped it.
    bool refused() const { return !m_refusal.isEmpty(); }

    // The outcome of the hop once curl has ended it with `code`.
    HttpResult result(CURLcode code);
    // Whether the request went out whole, its body too, or an answer began to come: what the
    // service received it may have acted on.
    bool requestSent() const;

private:
    void setCommonOptions(const HttpRequest& request, const HopSetup& setup);
    void setBody(const HttpRequest& request);
    void setMultipart(const QList<FormPart>& parts);

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t got, curl_off_t, curl_off_t sent);
    void watchClose();
    bool addExtraAuthorities(x509_store_st* store) const;
    static CURLcode onTlsContext(CURL* easy, void* context, void* self);
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);

    void setProxy(const QByteArray& proxy);
    bool refuse(const QString& why, HttpResult::Cause cause);
    HttpResult failure(CURLcode code) const;
    HttpResult proxyFailure(CURLcode code, long connectCode) const;
    long osError() const;

    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    curl_mime* m_mime = nullptr;
    QUrl m_url;
    QByteArray m_postBody; // a plain POST's body, which curl reads in place
    QByteArray m_urlText;
    QByteArray m_extraAuthorities;
    QString m_shownProxy; // the hop's proxy as a failure names it; empty: none
    std::function<bool(const sockaddr&)> m_mayConnect;
    std::function<void()> m_alive;
    char m_error[CURL_ERROR_SIZE] = {};

    qint64 m_limit = 0; // the chain's limit
    qint64 m_spent = 0; // what the chain's earlier hops delivered
    AnswerHead m_head;  // the status and the fields that frame and name the body
    curl_off_t m_moved = 0;
    QByteArray m_body;
    QString m_refusal;
    HttpResult::Cause m_refusalCause = HttpResult::Cause::None;
    // Whether the peer of the hop's TLS connection closed it with its close_notify alert.
    std::shared_ptr<bool> m_closeFlag;
    bool m_addressRefused = false; // a connection was not made for its address's class
};
