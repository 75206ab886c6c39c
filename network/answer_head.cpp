#include "answer_head.h"

#include <algorithm>
#include <cstring>

namespace {
using Cause = HttpResult::Cause;

// The characters of an HTTP token (a field's name).
bool isTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// One plain number, as a length must be.
bool isPlainNumber(const QByteArray& value) {
    return !value.isEmpty() && value.size() <= 18 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The encodings of a body as it arrived, by the allow-list: none, or "identity". The client
// asks for exactly that, and curl decodes nothing.
bool isUncompressed(const QByteArray& encoding) {
    return encoding.isEmpty() || encoding.compare("identity", Qt::CaseInsensitive) == 0;
}

AnswerHead::Refusal malformed(const QString& why) {
    return {why, Cause::Malformed};
}
} // namespace

std::optional<AnswerHead::Refusal> AnswerHead::read(const QByteArray& line) {
    m_bytes += line.size();
    if (m_bytes > kMaxBytes)
        return Refusal{QStringLiteral("Las cabeceras de la respuesta del servicio superan el "
                                      "límite de %1 KiB.")
                           .arg(kMaxBytes / 1024),
                       Cause::TooLarge};
    if (line.startsWith("HTTP/"))
        return readStatusLine(line);
    if (line == "\r\n" || line == "\n") {
        m_ended = true;
        return std::nullopt;
    }
    const qsizetype colon = line.indexOf(':');
    // A line that continues the one before.
    if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t'))
        return std::nullopt;
    // A field's name is a token, written right before its colon: a name that curl would read
    // otherwise ("Content-Length : 5") could leave the two of us framing the body differently.
    const QByteArray name = line.left(colon);
    if (!std::all_of(name.begin(), name.end(), isTokenCharacter))
        return malformed(
            QStringLiteral("La respuesta del servicio trae un encabezado mal escrito."));
    return readField(name.toLower(), line.mid(colon + 1).trimmed());
}

// A new head: "100 Continue" stands before the answer, any other interim answer (an "103 Early
// Hints") would stand for the answer that follows it.
std::optional<AnswerHead::Refusal> AnswerHead::readStatusLine(const QByteArray& line) {
    const QList<QByteArray> words = line.simplified().split(' ');
    m_status = words.value(1).toInt();
    m_ended = false;
    m_length.reset();
    m_chunked = false;
    m_contentType.clear();
    m_location.clear();
    if (m_status >= 100 && m_status < 200 && m_status != 100)
        return malformed(QStringLiteral("El servicio dio una respuesta intermedia (%1) en lugar "
                                        "de su respuesta.")
                             .arg(m_status));
    return std::nullopt;
}

std::optional<AnswerHead::Refusal> AnswerHead::readField(const QByteArray& name,
                                                         const QByteArray& value) {
    if (name == "content-type" && m_contentType.isEmpty())
        m_contentType = value;
    else if (name == "location" && m_location.isEmpty())
        m_location = value;
    else if (name == "content-encoding" && !isUncompressed(value))
        return malformed(QStringLiteral("La respuesta del servicio llegó comprimida, y se pidió "
                                        "sin comprimir."));
    else if (name == "transfer-encoding" && value.compare("chunked", Qt::CaseInsensitive) == 0)
        m_chunked = true;
    else if (name == "transfer-encoding")
        return malformed(QStringLiteral("La respuesta del servicio llegó en una codificación que "
                                        "no se puede leer."));
    else if (name == "content-length")
        return readLength(value);
    return std::nullopt;
}

// One length, a plain number, within what the hop may still deliver: a second length that
// differs, or one that is no number, leaves the body's end unknown.
std::optional<AnswerHead::Refusal> AnswerHead::readLength(const QByteArray& value) {
    const qint64 length = value.toLongLong();
    if (!isPlainNumber(value) || (m_length && *m_length != length))
        return malformed(QStringLiteral("La respuesta del servicio trae una longitud que no se "
                                        "puede leer."));
    m_length = length;
    if (!hasNoBody(m_status) && length > m_limit - m_spent)
        return Refusal{QStringLiteral("La respuesta del servicio (%1 MiB) supera el límite de %2 "
                                      "MiB.")
                           .arg(mebibytes(length + m_spent), mebibytes(m_limit)),
                       Cause::TooLarge};
    return std::nullopt;
}
