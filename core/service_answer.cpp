/*
 * Turns the raw result of an HTTP request into a typed answer or a ServiceFailure, and words that
 * failure for messages and for the console. readText builds on readBody, so a wire failure passes
 * through both and keeps its cause, host, proxy and sent flag, with only a prefix added to its
 * description. The wording is made on demand from those fields: causeText fills in a sentence from
 * a fixed table, and text and writeFailureLines fall back to the description when it gives none.
 */
#include "service_answer.h"

#include "core/console.h"
#include "core/wire_format.h"

namespace {
using WireCause = HttpResult::Cause;

// What each cause of a failure on the wire says: {host} the request's host, {proxy} its proxy,
// {status} the proxy's status. `detail`: the transport's description follows, as it tells
// more; `dates`: the computer's clock may be at fault.
struct CauseText {
    WireCause cause;
    const char* text;
    bool detail = false;
    bool dates = false;
};
constexpr CauseText kCauseTexts[] = {
    {WireCause::Dns, "No se pudo resolver el nombre del servidor {host}"},
    {WireCause::Refused, "No se pudo conectar con el servidor {host}", true},
    {WireCause::Address, "La dirección de {host} no es de las que esta petición puede alcanzar"},
    {WireCause::Scheme, "La dirección de {host} no se puede pedir", true},
    {WireCause::ProxyDns, "No se pudo resolver el nombre del proxy {proxy}"},
    {WireCause::ProxyUnreachable, "No se pudo conectar con el proxy {proxy}", true},
    {WireCause::ProxyAuth, "El proxy {proxy} pide credenciales (estado {status}) y no aceptó las "
                           "de su dirección ni las de la sesión"},
    {WireCause::ProxyRefused, "El proxy {proxy} no dejó pasar la petición a {host} (estado "
                              "{status})"},
    {WireCause::CertificateUntrusted,
     "El certificado de {host} no está firmado por una autoridad de confianza"},
    {WireCause::CertificateNotYetValid, "El certificado de {host} todavía no es válido", false,
     true},
    {WireCause::CertificateExpired, "El certificado de {host} está vencido", false, true},
    {WireCause::CertificateHostMismatch, "El certificado de {host} es para otro nombre"},
    {WireCause::TimedOut, "El servidor {host} no respondió a tiempo", true},
    {WireCause::Cut, "La conexión con {host} se cortó antes de terminar la respuesta", true},
    {WireCause::TooLarge, "La respuesta de {host} es demasiado grande", true},
    {WireCause::Malformed, "La respuesta de {host} no se puede leer como llegó", true},
    {WireCause::Other, "Falló la petición a {host}", true},
};

const CauseText* causeTextOf(WireCause cause) {
    for (const CauseText& entry : kCauseTexts)
        if (entry.cause == cause)
            return &entry;
    // Cause::None has no row, so a failure that did not come from the wire ends here and its
    // callers use the description instead.
    return nullptr;
}

// A sentence ends in a full stop.
QString sentence(QString text) {
    // An empty text stays empty, and a description that already ends in a full stop does not get a
    // second one.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
} // namespace

const QString& ServiceFailure::sentinel() const {
    // Both operands are namespace constants, so the returned reference outlives the failure.
    return timedOut() ? kConnectionTimeout : kHttpConnectionError;
}

QString ServiceFailure::text() const {
    // Tested before the table, which has a sentence for a time-out too: that one shows only
    // through causeText, as in writeFailureLines.
    if (timedOut())
        return sentinel();
    if (QString named = causeText(); !named.isEmpty())
        return named;
    return description.isEmpty() ? sentinel() : description;
}

QString ServiceFailure::causeText() const {
    const CauseText* entry = causeTextOf(wireCause);
    if (!entry)
        return {};
    QString text = QString::fromUtf8(entry->text)
                       .replace(QLatin1String("{host}"), host)
                       .replace(QLatin1String("{proxy}"), proxy)
                       .replace(QLatin1String("{status}"), QString::number(proxyStatus));
    // A description that is itself a sentinel would only repeat the failure after the colon.
    const bool tellsMore = !description.isEmpty() && description != kConnectionTimeout &&
                           description != kHttpConnectionError;
    if (entry->detail && tellsMore)
        text += QStringLiteral(": ") + description;
    // The full stop comes after the description and before the clock advice, which makes two
    // sentences: "El certificado de {host} está vencido. Revise la fecha y la hora del equipo."
    text = sentence(text);
    if (entry->dates)
        text += QLatin1Char(' ') + kCheckDateAndTime;
    return text;
}

ServiceAnswer<QByteArray> readBody(const HttpResult& result, StatusRule rule) {
    if (!result.answered()) {
        // The values fill ServiceFailure by position, so they must keep the order in which its
        // fields are declared.
        ServiceFailure failure{result.refused ? ServiceFailure::Cause::Refused
                                              : ServiceFailure::Cause::Connection,
                               result.error, result.cause, result.host, result.proxy};
        // A time-out takes precedence over the cause chosen above.
        if (result.outcome == HttpResult::Outcome::TimedOut)
            failure.cause = ServiceFailure::Cause::TimedOut;
        if (!result.proxy.isEmpty())
            failure.proxyStatus = result.status;
        failure.requestSent = result.requestSent;
        return failure;
    }
    // With SuccessOnly, 200 and 299 pass while 199 and 304 fail; with AnyStatus a 500 goes on as
    // an answer with its body.
    if (rule == StatusRule::SuccessOnly && (result.status < 200 || result.status > 299))
        return ServiceFailure{
            ServiceFailure::Cause::Status,
            QStringLiteral("El servicio respondió con el estado %1").arg(result.status)};
    return result.body;
}

ServiceAnswer<ServiceText> readText(const HttpResult& result, const QString& unreadable,
                                    const QString& failedPrefix) {
    const ServiceAnswer<QByteArray> body = readBody(result);
    if (!body.ok()) {
        ServiceFailure failure = body.failure();
        failure.description.prepend(failedPrefix);
        return failure;
    }
    const std::optional<QString> text = decodeText(body.value(), result.contentType);
    // By default `unreadable` is the sentinel itself, so writeFailureLines then writes one line,
    // not the same text twice.
    if (!text)
        return ServiceFailure{ServiceFailure::Cause::Charset, unreadable};
    return ServiceText{result.status, *text};
}

void writeFailureLines(Console& console, const ServiceFailure& failure) {
    console.line(failure.sentinel());
    const QString cause = failure.causeText();
    if (!cause.isEmpty())
        console.line(cause);
    else if (!failure.description.isEmpty() && failure.description != failure.sentinel())
        console.line(failure.description);
}

void writeAnswerLines(Console& console, const ServiceText& answer) {
    console.line(QStringLiteral("Response status: %1").arg(answer.status));
    console.line(QStringLiteral("Response body: ") + answer.body);
}
