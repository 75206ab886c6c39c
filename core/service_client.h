#pragma once

#include "http_transport.h"
#include "service_answer.h"
#include "service_config.h"
#include "wire_format.h"

#include <chrono>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

class Console;

// The paths of the web service on the service host.
namespace paths {
inline const QString signIn = QStringLiteral("/trabenu/php/ingresar.php");
inline const QString uploadMedia = QStringLiteral("/quelvandesktop/php/subir_media.php");
inline const QString notice = QStringLiteral("/quelvandesktop/php/avisero.php");
inline const QString history = QStringLiteral("/quelvandesktop/php/registros.php");
inline const QString profileData = QStringLiteral("/trabenu/php/datos_perfil.php");
inline const QString promotions = QStringLiteral("/php/mostrar_promos.php");
inline const QString privacy = QStringLiteral("/privacidad.php");
inline const QString discounts = QStringLiteral("/descuentos_trabajadores.php");
} // namespace paths

// Whether a request waits for its answer within the client's time-out, or runs until the
// inactivity limit or the deadline ends it.
enum class Timing {
    Timed,   // no complete answer within the time-out gives TimedOut, and the request is aborted
    Untimed, // the inactivity limit or the deadline ends it as Failed
};

// How much of an answer the client reads before it gives up on it.
enum class AnswerKind {
    Text,  // the service's texts and JSON: 1 MiB
    Image, // pictures named by the service: 8 MiB
};

// The one client of the web service: builds each request (address, body, limits, the extra
// certificates for the service host only) and hands it to its transport (http_transport.h says
// what every transport guarantees): the one on libcurl that the app's entry makes, or a
// test's fake.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};
    static constexpr std::chrono::milliseconds defaultInactivityLimit{120'000};
    static constexpr std::chrono::milliseconds defaultDeadline{300'000};
    static constexpr qint64 kMaxTextBytes = qint64(1) << 20;
    static constexpr qint64 kMaxImageBytes = qint64(8) << 20;
    // The most redirects a picture's address may lead through.
    static constexpr int kMaxPictureRedirects = 5;
    using Callback = std::function<void(HttpResult)>;

    ServiceClient(ServiceConfig config, std::unique_ptr<HttpTransport> transport,
                  QObject* parent = nullptr);
    ~ServiceClient() override;

    const ServiceConfig& config() const { return m_config; }
    HttpTransport& transport() { return *m_transport; }

    // The time-out of the calls that have one; tests shorten it.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // How long a call without a time-out may go without receiving or sending a byte.
    void setInactivityLimit(std::chrono::milliseconds limit) { m_inactivity = limit; }
    std::chrono::milliseconds inactivityLimit() const { return m_inactivity; }
    // How long a call without a time-out may take in all, however steadily bytes arrive.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds deadline() const { return m_deadline; }
    // The size limits; tests lower them.
    void setMaxAnswerBytes(AnswerKind kind, qint64 bytes);
    qint64 maxAnswerBytes(AnswerKind kind) const;

    // `done` runs once on the event loop unless `context` is destroyed first; `timing` says
    // what ends a request that gets no answer.
    void postForm(const QString& path, const FormFields& fields, Timing timing, QObject* context,
                  Callback done);
    void get(const QUrl& url, Timing timing, AnswerKind kind, QObject* context, Callback done);
    // A picture that an answer or the design names: a GET without a time-out and with the image
    // limits, which alone follows redirects (kMaxPictureRedirects hops, to https, or http with
    // plain HTTP on, the limits holding for the whole chain), and reaches public addresses or
    // those of the service host's own class only. Every other request takes a 3xx as its
    // answer. Every request is https only unless plain HTTP is on.
    void getPicture(const QUrl& url, QObject* context, Callback done);
    // A multipart/form-data body of `parts`, in order.
    void postMultipart(const QString& path, const QList<FormPart>& parts, Timing timing,
                       QObject* context, Callback done);

    // Posts the form with the time-out and answers with text: writes "Response status: " and
    // "Response body: " and answers with the decoded body, or writes and answers "Connection
    // Timeout" or "Http Connection Error". The request step (ui/request_step.h) is this with
    // the loading overlay.
    void postFormForText(const QString& path, const FormFields& fields, Console& console,
                         QObject* context, std::function<void(QString)> done);

private:
    HttpRequest request(HttpRequest::Method method, const QUrl& url, Timing timing,
                        AnswerKind kind) const;

    ServiceConfig m_config;
    std::unique_ptr<HttpTransport> m_transport;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    std::chrono::milliseconds m_inactivity = defaultInactivityLimit;
    std::chrono::milliseconds m_deadline = defaultDeadline;
    qint64 m_maxText = kMaxTextBytes;
    qint64 m_maxImage = kMaxImageBytes;
};
