#pragma once

#include "core/http_transport.h"

#include <optional>
#include <QByteArray>
#include <QString>

class Console;

// The two texts that stand for a failed call.
inline const QString kConnectionTimeout = QStringLiteral("Connection Timeout");
inline const QString kHttpConnectionError = QStringLiteral("Http Connection Error");
// What a message about a certificate whose dates do not hold adds: the computer's clock is the
// likelier fault.
inline const QString kCheckDateAndTime = QStringLiteral("Revise la fecha y la hora del equipo.");

// Why a request to the service gave nothing to use: the one failure of every answer.
struct ServiceFailure {
    enum class Cause {
        TimedOut,   // no complete answer within the time-out
        Refused,    // the client ended the answer itself: too large, compressed, cut off, stalled
        Connection, // no connection, or it broke off
        Request,    // the request could not be built (a photo file that cannot be read)
        Status,     // a status outside 200-299 where only a success is an answer
        Charset,    // the body does not decode by the charset its answer names
        Content,    // the body does not read as the answer it should be
    };
    Cause cause = Cause::Connection;
    // What the failure says of itself: the transport's description, or the reader's.
    QString description;
    // For a failure on the wire, the transport's finer reason (a name that did not resolve, a
    // certificate not yet valid, a proxy asking for credentials...); None otherwise.
    HttpResult::Cause wireCause = HttpResult::Cause::None;
    // For a failure on the wire: the host it was for, the proxy it went through (without its
    // credentials; empty: none) and, when the proxy refused it, the proxy's status.
    QString host{};
    QString proxy{};
    int proxyStatus = 0;
    // The request had gone out whole before the failure: the service may have acted on it.
    bool requestSent = false;

    // A body that does not read as the answer it should be, and why.
    static ServiceFailure content(const QString& why) { return {Cause::Content, why}; }

    bool timedOut() const { return cause == Cause::TimedOut; }
    // "Connection Timeout" for a time-out, "Http Connection Error" for any other failure.
    const QString& sentinel() const;
    // What a message shows: the sentinel for a time-out; otherwise the cause, or else the
    // description, or the sentinel when there is none.
    QString text() const;
    // The cause of a failure on the wire in plain words, with the transport's description where
    // it tells more, and, for a certificate whose dates do not hold, kCheckDateAndTime ("No se
    // pudo resolver el nombre del servidor reloj.empresa.mx."); empty for any other failure.
    QString causeText() const;
};

// A typed answer of the service, or the failure that stands in its place.
template <typename T> class ServiceAnswer {
public:
    ServiceAnswer(T value) : m_value(std::move(value)) {}
    ServiceAnswer(ServiceFailure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // Only meaningful when not ok.
    const ServiceFailure& failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    ServiceFailure m_failure;
};

// Which statuses give an answer: the service's texts are read whatever the status; a record with
// a photo and a picture count only with a success.
enum class StatusRule { AnyStatus, SuccessOnly };

// The body of a complete answer, or why there is none: a time-out, a failed or refused request
// and, with SuccessOnly, a status outside 200-299 ("El servicio respondió con el estado 500").
ServiceAnswer<QByteArray> readBody(const HttpResult& result,
                                   StatusRule rule = StatusRule::AnyStatus);

// A text answer with its status, which goes to the console.
struct ServiceText {
    int status = 0;
    QString body;
};

// The body decoded by the charset its answer names (wire_format.h); a body that does not decode
// fails with `unreadable` as its description, and a failed request's description starts with
// `failedPrefix`.
ServiceAnswer<ServiceText> readText(const HttpResult& result,
                                    const QString& unreadable = kHttpConnectionError,
                                    const QString& failedPrefix = QString());

// Writes "Response status: " and "Response body: " lines of a text answer.
void writeAnswerLines(Console& console, const ServiceText& answer);
// Writes a failed call's lines: its sentinel, then what caused it (the cause, or the
// description where it tells more than the sentinel).
void writeFailureLines(Console& console, const ServiceFailure& failure);
