#pragma once

#include "service_config.h"
#include "wire_format.h"

#include <chrono>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>

class Console;
class QHttpMultiPart;
class QNetworkReply;

// The paths of the web service on the service host.
namespace paths {
inline const QString ingresar = QStringLiteral("/trabenu/php/ingresar.php");
inline const QString subirMedia = QStringLiteral("/quelvandesktop/php/subir_media.php");
inline const QString avisero = QStringLiteral("/quelvandesktop/php/avisero.php");
inline const QString registros = QStringLiteral("/quelvandesktop/php/registros.php");
inline const QString datosPerfil = QStringLiteral("/trabenu/php/datos_perfil.php");
inline const QString mostrarPromos = QStringLiteral("/php/mostrar_promos.php");
inline const QString privacidad = QStringLiteral("/privacidad.php");
inline const QString descuentos = QStringLiteral("/descuentos_trabajadores.php");
} // namespace paths

// The two texts that stand for a failed call.
inline const QString kConnectionTimeout = QStringLiteral("Connection Timeout");
inline const QString kHttpConnectionError = QStringLiteral("Http Connection Error");

// What came back from one request.
struct HttpResult {
    enum class Outcome { Answered, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QString error; // a description of the failure
    // The client itself ended the request: a redirect, an answer over its size limit, or a
    // service that stopped sending. The description says which.
    bool refused = false;

    bool answered() const { return outcome == Outcome::Answered; }
};

// How much of an answer the client reads before it gives up on it.
enum class AnswerKind {
    Text,  // the service's texts and JSON: 1 MiB
    Image, // pictures named by the service: 8 MiB
};

// The one client of the web service. It owns the app's only QNetworkAccessManager, keeps no
// cookies and no cache, and sends no headers of its own beyond the body's content type. The
// manager is made on the first request (or the first call of network()): its proxy lookup, TLS
// back end and connection machinery cost nothing while the login form comes up.
//
// Every answer is untrusted: no redirect is followed, every status delivers its body, answers
// are read up to a size limit, a time-out aborts its request so that the connection is freed,
// and requests without a time-out are abandoned after a spell without a single byte. A POST
// reaches the service at most once: its body can be read once and never rewound, so the HTTP
// stack cannot send it again on a connection that closed before the answer.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};
    static constexpr std::chrono::milliseconds defaultInactivityLimit{120'000};
    static constexpr qint64 kMaxTextBytes = qint64(1) << 20;
    static constexpr qint64 kMaxImageBytes = qint64(8) << 20;
    using Callback = std::function<void(HttpResult)>;

    explicit ServiceClient(ServiceConfig config, QObject* parent = nullptr);

    const ServiceConfig& config() const { return m_config; }
    QNetworkAccessManager& network();

    // The time-out of the calls that have one; tests shorten it.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // How long a call without a time-out may go without receiving or sending a byte.
    void setInactivityLimit(std::chrono::milliseconds limit) { m_inactivity = limit; }
    std::chrono::milliseconds inactivityLimit() const { return m_inactivity; }
    // The size limits; tests lower them.
    void setMaxAnswerBytes(AnswerKind kind, qint64 bytes);
    qint64 maxAnswerBytes(AnswerKind kind) const;

    // `done` runs once on the event loop unless `context` is destroyed first. With `timed`, no
    // complete answer within the time-out gives TimedOut and the request is aborted; without,
    // the inactivity limit ends it as Failed.
    void postForm(const QString& path, const FormFields& fields, bool timed, QObject* context,
                  Callback done);
    void get(const QUrl& url, bool timed, AnswerKind kind, QObject* context, Callback done);
    // Takes ownership of `multipart`.
    void postMultipart(const QString& path, QHttpMultiPart* multipart, bool timed, QObject* context,
                       Callback done);

    // The common request step, without its loading overlay: posts the form with the time-out,
    // writes "Response status: " and "Response body: " and answers with the decoded body, or
    // writes and answers "Connection Timeout" or "Http Connection Error".
    void requestStep(const QString& path, const FormFields& fields, Console& console,
                     QObject* context, std::function<void(QString)> done);

private:
    QNetworkRequest request(const QUrl& url) const;
    void track(QNetworkReply* reply, bool timed, AnswerKind kind, QObject* context, Callback done);

    ServiceConfig m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    std::chrono::milliseconds m_inactivity = defaultInactivityLimit;
    qint64 m_maxText = kMaxTextBytes;
    qint64 m_maxImage = kMaxImageBytes;
};
