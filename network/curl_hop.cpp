#include "curl_hop.h"

#include "core/proxy_settings.h"
#include "core/service_client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace {
using Cause = HttpResult::Cause;

curl_slist* append(curl_slist* list, const QByteArray& line) {
    curl_slist* grown = curl_slist_append(list, line.constData());
    return grown ? grown : list;
}
} // namespace

CurlHop::CurlHop(const HttpRequest& request, qint64 spent, const HopSetup& setup,
                 std::function<void()> alive)
    : m_easy(curl_easy_init()), m_url(request.url), m_extraAuthorities(setup.extraAuthorities),
      m_mayConnect(setup.mayConnect), m_alive(std::move(alive)), m_limit(request.maxAnswerBytes),
      m_spent(spent), m_head(request.maxAnswerBytes, spent) {
    setCommonOptions(request, setup);
    setBody(request);
}

CurlHop::~CurlHop() {
    curl_easy_cleanup(m_easy);
    curl_mime_free(m_mime);
    curl_slist_free_all(m_headers);
}

void CurlHop::setCommonOptions(const HttpRequest& request, const HopSetup& setup) {
    m_urlText = request.url.toEncoded();
    curl_easy_setopt(m_easy, CURLOPT_URL, m_urlText.constData());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, request.plainHttp ? "http,https" : "https");
    // The send-once body, the read bound and the checks of a cut-off answer are built on
    // HTTP/1.1: HTTP/2 is neither offered by ALPN nor spoken directly.
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &CurlHop::onTlsContext);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_DATA, this);
    // The system's authorities from their folder, where OpenSSL looks up the one a chain names
    // (no bundle of them all is read for each connection); the extra ones beside them.
    curl_easy_setopt(m_easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    curl_easy_setopt(m_easy, CURLOPT_CAPATH, setup.systemAuthorities.constData());

    setProxy(setup.proxy);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlHop::onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlHop::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CurlHop::onProgress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &CurlHop::onOpenSocket);
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETDATA, this);
    // No header beyond the body's type and the encoding: curl's own "Accept" goes, and no
    // "Expect: 100-continue" holds a record back.
    m_headers = append(m_headers, "Accept:");
    m_headers = append(m_headers, "Expect:");
    // Asked for as it is: a compressed answer, whole or cut off, could not be bounded.
    m_headers = append(m_headers, "Accept-Encoding: identity");
}

// The transport has chosen the hop's proxy, or none: curl reads no variable of its own, so that
// it goes through a proxy exactly when the transport's address check counts on one.
void CurlHop::setProxy(const QByteArray& proxy) {
    m_shownProxy = shownProxy(QString::fromUtf8(proxy));
    // curl keeps copies of the texts it is given.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, proxy.constData()); // empty: none
    curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // A proxy that asks for credentials gets the user and password its address carries, or
    // else the session's own (Kerberos, NTLM): never a password of the app's.
    curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
    const QUrl address = QUrl::fromEncoded(proxy.contains("://") ? proxy : "http://" + proxy);
    if (address.userName().isEmpty()) {
        curl_easy_setopt(m_easy, CURLOPT_PROXYUSERPWD, ":");
        return;
    }
    curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME,
                     address.userName(QUrl::FullyDecoded).toUtf8().constData());
    curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD,
                     address.password(QUrl::FullyDecoded).toUtf8().constData());
}

void CurlHop::setBody(const HttpRequest& request) {
    if (request.method == HttpRequest::Method::Post) {
        // A fresh connection that is closed after the answer: a POST never goes out again on a
        // connection that might have closed before it was read.
        curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, 1L);
        if (!request.parts.isEmpty()) {
            setMultipart(request.parts);
        } else {
            m_postBody = request.body;
            curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_postBody.size()));
            curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_postBody.constData());
            m_headers = append(m_headers, "Content-Type: " + request.contentType);
        }
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
}

// Each part carries exactly the headers it names: curl adds neither a disposition nor a type
// of its own to a part whose headers give them, nor a type to a part of bytes without a file
// name.
void CurlHop::setMultipart(const QList<FormPart>& parts) {
    m_mime = curl_mime_init(m_easy);
    for (const FormPart& part : parts) {
        curl_mimepart* mimePart = curl_mime_addpart(m_mime);
        curl_mime_data(mimePart, part.body.constData(), size_t(part.body.size()));
        curl_slist* headers = append(nullptr, "Content-Disposition: " + part.disposition);
        if (!part.contentType.isEmpty())
            headers = append(headers, "Content-Type: " + part.contentType);
        curl_mime_headers(mimePart, headers, 1);
    }
    curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_mime);
}

size_t CurlHop::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* hop = static_cast<CurlHop*>(self);
    const size_t bytes = size * count;
    hop->m_alive();
    hop->watchClose();
    if (const std::optional<AnswerHead::Refusal> refusal =
            hop->m_head.read(QByteArray(data, qsizetype(bytes)))) {
        hop->refuse(refusal->why, refusal->cause);
        return 0;
    }
    return bytes;
}

size_t CurlHop::onBody(char* data, size_t size, size_t count, void* self) {
    auto* hop = static_cast<CurlHop*>(self);
    const size_t bytes = size * count;
    hop->m_alive();
    if (hop->m_body.size() + qint64(bytes) > hop->m_limit - hop->m_spent) {
        hop->m_body.clear();
        hop->refuse(QStringLiteral("La respuesta del servicio supera el límite de %1 MiB.")
                        .arg(AnswerHead::mebibytes(hop->m_limit)),
                    Cause::TooLarge);
        return 0;
    }
    hop->m_body.append(data, qsizetype(bytes));
    return bytes;
}

int CurlHop::onProgress(void* self, curl_off_t, curl_off_t got, curl_off_t, curl_off_t sent) {
    auto* hop = static_cast<CurlHop*>(self);
    if (got + sent != hop->m_moved) {
        hop->m_moved = got + sent;
        hop->m_alive();
    }
    return 0;
}

namespace {
using CloseFlag = std::shared_ptr<bool>;

void freeCloseFlag(void*, void* flag, CRYPTO_EX_DATA*, int, long, void*) {
    delete static_cast<CloseFlag*>(flag);
}

// Where a TLS context of curl's (one per connection, which may outlive the hop that opened it
// and serve the next) keeps whether its peer sent close_notify.
int closeFlagIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, &freeCloseFlag);
    return index;
}
} // namespace

// curl makes a TLS context for each connection; this one trusts the system's authorities by
// their folder beside the extra ones (curl alone would trust the extra ones instead), and tells
// the hop when the peer closed with TLS's close_notify alert.
CURLcode CurlHop::onTlsContext(CURL*, void* context, void* self) {
    auto* tls = static_cast<SSL_CTX*>(context);
    auto* hop = static_cast<CurlHop*>(self);
    if (!hop->addExtraAuthorities(SSL_CTX_get_cert_store(tls)))
        return CURLE_SSL_CACERT_BADFILE;
    // The service's certificate must name it among its alternative names: one without any
    // would be matched on its common name alone, which browsers have long refused.
    SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, [](int ok, X509_STORE_CTX* store) {
        if (!ok || X509_STORE_CTX_get_error_depth(store) != 0)
            return ok;
        auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(
            X509_STORE_CTX_get_current_cert(store), NID_subject_alt_name, nullptr, nullptr));
        if (!names) {
            X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
            return 0;
        }
        GENERAL_NAMES_free(names);
        return 1;
    });
    SSL_CTX_set_ex_data(tls, closeFlagIndex(), new CloseFlag(std::make_shared<bool>(false)));
    SSL_CTX_set_info_callback(tls, [](const SSL* ssl, int where, int alert) {
        if ((where & SSL_CB_ALERT) && (where & SSL_CB_READ) &&
            (alert & 0xff) == SSL_AD_CLOSE_NOTIFY) {
            if (auto* flag = static_cast<CloseFlag*>(
                    SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), closeFlagIndex())))
                **flag = true;
        }
    });
    return CURLE_OK;
}

// The close flag of the connection that carries the hop, taken while it is open.
void CurlHop::watchClose() {
    curl_tlssessioninfo* session = nullptr;
    if (m_closeFlag || curl_easy_getinfo(m_easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK ||
        !session || session->backend != CURLSSLBACKEND_OPENSSL || !session->internals)
        return;
    SSL_CTX* tls = SSL_get_SSL_CTX(static_cast<SSL*>(session->internals));
    if (auto* flag = static_cast<CloseFlag*>(SSL_CTX_get_ex_data(tls, closeFlagIndex())))
        m_closeFlag = *flag;
}

// The extra authorities join the store that curl fills from the system's folder: curl would
// trust a PEM text of them given as such instead of the system's, never beside them.
bool CurlHop::addExtraAuthorities(X509_STORE* store) const {
    if (m_extraAuthorities.isEmpty())
        return true;
    BIO* text = BIO_new_mem_buf(m_extraAuthorities.constData(), int(m_extraAuthorities.size()));
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(text, nullptr, nullptr, nullptr)) {
        added += X509_STORE_add_cert(store, certificate) == 1;
        X509_free(certificate);
    }
    ERR_clear_error(); // the end of the text reads as an error
    BIO_free(text);
    return added > 0;
}

curl_socket_t CurlHop::onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
    auto* hop = static_cast<CurlHop*>(self);
    if (purpose == CURLSOCKTYPE_IPCXN && hop->m_mayConnect && !hop->m_mayConnect(address->addr)) {
        hop->m_addressRefused = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool CurlHop::refuse(const QString& why, HttpResult::Cause cause) {
    if (m_refusal.isEmpty()) {
        m_refusal = why;
        m_refusalCause = cause;
    }
    return false;
}

bool CurlHop::requestSent() const {
    if (m_head.bytes() > 0)
        return true;
    long headSize = 0;
    curl_easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &headSize);
    if (headSize <= 0)
        return false;
    curl_off_t bodySize = -1;
    curl_off_t bodySent = 0;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &bodySize);
    curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &bodySent);
    return bodySize <= 0 || bodySent >= bodySize;
}

HttpResult CurlHop::result(CURLcode code) {
    HttpResult result;
    result.contentType = m_head.contentType();
    result.requestSent = requestSent();
    if (!m_refusal.isEmpty()) {
        result.error = m_refusal;
        result.refused = true;
        result.cause = m_refusalCause;
        return result;
    }
    if (code != CURLE_OK)
        return failure(code);
    // A connection closed inside the head is no answer, however curl took it.
    if (!m_head.ended()) {
        result.error = QStringLiteral("La respuesta del servicio llegó incompleta.");
        result.cause = HttpResult::Cause::Cut;
        return result;
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    // Through a proxy, a plain HTTP request's 407 is the proxy's, not the service's: only a
    // proxy asks for a proxy's credentials.
    if (status == 407 && !m_shownProxy.isEmpty())
        return proxyFailure(code, status);
    // Without a length or chunks, the close ends the body: over TLS, only a close that
    // close_notify confirms.
    if (!m_head.length() && !m_head.chunked() && !AnswerHead::hasNoBody(int(status)) &&
        !(m_closeFlag && *m_closeFlag) &&
        m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        result.error = QStringLiteral("La conexión con el servicio se cortó sin el cierre de TLS: "
                                      "la respuesta pudo llegar incompleta.");
        result.cause = HttpResult::Cause::Cut;
        return result;
    }
    result.outcome = HttpResult::Outcome::Answered;
    result.status = int(status);
    result.body = std::move(m_body);
    return result;
}

namespace {
// OpenSSL's verification results that tell a certificate's dates apart.
constexpr long kCertificateNotYetValid = 9;
constexpr long kCertificateExpired = 10;
constexpr long kHostnameMismatch = 62;
// What curl leaves as the result when the chain verified in the handshake and its own check of
// the names failed after it.
constexpr long kNotRecorded = 1;

Cause certificateCause(long verifyResult) {
    switch (verifyResult) {
    case kCertificateNotYetValid:
        return Cause::CertificateNotYetValid;
    case kCertificateExpired:
        return Cause::CertificateExpired;
    // curl checks the names itself, once the handshake has verified the chain.
    case 0:
    case kNotRecorded:
    case kHostnameMismatch:
        return Cause::CertificateHostMismatch;
    default:
        return Cause::CertificateUntrusted;
    }
}

Cause causeOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return Cause::Dns;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Cause::ProxyDns;
    case CURLE_COULDNT_CONNECT:
        return Cause::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return Cause::TimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return Cause::Cut;
    default:
        return Cause::Other;
    }
}
} // namespace

long CurlHop::osError() const {
    long error = 0;
    curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &error);
    return error;
}

HttpResult CurlHop::failure(CURLcode code) const {
    long connectCode = 0;
    curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode >= 300 || (code == CURLE_COULDNT_CONNECT && !m_shownProxy.isEmpty()))
        return proxyFailure(code, connectCode);
    HttpResult result;
    result.requestSent = requestSent();
    result.error =
        m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(code));
    result.cause = causeOf(code);
    result.proxy = m_shownProxy;
    if (code == CURLE_PEER_FAILED_VERIFICATION) {
        long verifyResult = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        result.cause = certificateCause(verifyResult);
    } else if (code == CURLE_COULDNT_CONNECT && m_addressRefused) {
        result.cause = Cause::Address;
        result.refused = true;
        result.error = QStringLiteral("La dirección de %1 no es de las que esta petición puede "
                                      "alcanzar.")
                           .arg(m_url.host());
    } else if (code == CURLE_COULDNT_CONNECT && osError() == ECONNREFUSED) {
        result.error = QStringLiteral("Connection refused");
    } else if (code == CURLE_GOT_NOTHING) {
        result.error = QStringLiteral("La conexión con el servicio se cerró antes de su "
                                      "respuesta.");
    } else if (code == CURLE_PARTIAL_FILE) {
        // A body that ends before the length its header gave, or before its last chunk, is cut
        // off, not complete.
        result.error = m_head.length()
                           ? QStringLiteral("La respuesta del servicio llegó incompleta (%1 "
                                            "de %2 bytes).")
                                 .arg(m_body.size())
                                 .arg(*m_head.length())
                           : QStringLiteral("La respuesta del servicio llegó incompleta.");
    }
    return result;
}

// The proxy refused the request with `status` (its answer to CONNECT, or a plain request's
// 407), or could not be reached at all.
HttpResult CurlHop::proxyFailure(CURLcode code, long status) const {
    HttpResult result;
    result.proxy = m_shownProxy;
    result.status = int(status);
    result.cause = status == 407 ? Cause::ProxyAuth
                   : status > 0  ? Cause::ProxyRefused
                                 : Cause::ProxyUnreachable;
    result.error = status > 0 ? QStringLiteral("El proxy %1 respondió con el estado %2.")
                                    .arg(m_shownProxy)
                                    .arg(status)
                              : QString::fromUtf8(m_error[0] ? m_error : curl_easy_strerror(code));
    return result;
}
