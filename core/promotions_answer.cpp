/*
 * Any other readable body, such as "1" with a newline, gives false, not a failure.
 */
#include "promotions_answer.h"

ServiceAnswer<bool> readPromotionsAnswer(const HttpResult& result) {
    const ServiceAnswer<QByteArray> body = readBody(result);
    if (!body.ok())
        return body.failure();
    return body.value() == QByteArrayLiteral("1");
}
