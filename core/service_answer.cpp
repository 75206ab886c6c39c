#include "service_answer.h"

#include "core/console.h"
#include "core/wire_format.h"

const QString& ServiceFailure::sentinel() const {
    return timedOut() ? kConnectionTimeout : kHttpConnectionError;
}

QString ServiceFailure::text() const {
    if (timedOut() || description.isEmpty())
        return sentinel();
    return description;
}

ServiceAnswer<QByteArray> readBody(const HttpResult& result, StatusRule rule) {
    if (result.outcome == HttpResult::Outcome::TimedOut)
        return ServiceFailure{ServiceFailure::Cause::TimedOut, result.error, result.cause,
                              result.requestSent};
    if (!result.answered())
        return ServiceFailure{result.refused ? ServiceFailure::Cause::Refused
                                             : ServiceFailure::Cause::Connection,
                              result.error, result.cause, result.requestSent};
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
    if (!text)
        return ServiceFailure{ServiceFailure::Cause::Charset, unreadable};
    return ServiceText{result.status, *text};
}

void writeAnswerLines(Console& console, const ServiceText& answer) {
    console.line(QStringLiteral("Response status: %1").arg(answer.status));
    console.line(QStringLiteral("Response body: ") + answer.body);
}
