#pragma once

#include "service_config.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <chrono>
#include <functional>
#include <optional>

class Console;
class DialogOverlay;
class QHttpMultiPart;
class QNetworkReply;

// Form fields in the order in which they are sent.
using FormFields = QList<QPair<QString, QString>>;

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

    bool answered() const { return outcome == Outcome::Answered; }
};

// The one client of the web service. It owns the app's only QNetworkAccessManager, keeps no
// cookies and no cache, and sends no headers of its own beyond the body's content type.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};
    using Callback = std::function<void(HttpResult)>;

    explicit ServiceClient(ServiceConfig config, QObject* parent = nullptr);

    const ServiceConfig& config() const { return m_config; }
    QNetworkAccessManager& network() { return m_network; }

    // The time-out of the calls that have one; tests shorten it.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // name=value pairs percent-encoded from UTF-8 as in a URL query, a space as "+", joined by
    // "&", in the given order; empty values are sent.
    static QByteArray encodeForm(const FormFields& fields);
    // Decodes a body by the charset its Content-Type names: UTF-8 strictly, ISO-8859-1 when
    // none or an unsupported one is named. nullopt when the bytes cannot be decoded.
    static std::optional<QString> decodeText(const QByteArray& body,
                                             const QByteArray& contentType);

    // `done` runs once on the event loop unless `context` is destroyed first. With `timed`, no
    // complete answer within the time-out gives TimedOut; the request is not cancelled and a
    // late answer is ignored.
    void postForm(const QString& path, const FormFields& fields, bool timed, QObject* context,
                  Callback done);
    void get(const QUrl& url, bool timed, QObject* context, Callback done);
    // Takes ownership of `multipart`.
    void postMultipart(const QString& path, QHttpMultiPart* multipart, bool timed,
                       QObject* context, Callback done);

    // The common request step: shows the loading overlay, posts the form, waits at most the
    // time-out, writes "Response status: " and "Response body: ", dismisses the overlay and
    // answers with the decoded body, or with "Connection Timeout" or "Http Connection Error".
    void requestStep(const QString& path, const FormFields& fields, DialogOverlay& overlay,
                     Console& console, QObject* context, std::function<void(QString)> done);

private:
    QNetworkRequest request(const QUrl& url) const;
    void track(QNetworkReply* reply, bool timed, QObject* context, Callback done);

    ServiceConfig m_config;
    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_timeout = defaultTimeout;
};
