#pragma once

#include "core/http_transport.h"

#include <optional>
#include <QByteArray>
#include <QString>

// The head of an HTTP answer, read a line at a time as curl hands it over (each status line,
// field and blank line with its line end): the status and the fields that frame and name the
// body. Each line is checked as it comes, and the first that fails stops the answer: a head
// over kMaxBytes, an interim answer other than "100 Continue", a field's name that is not a
// token right before its colon, an encoding other than none or "identity", a transfer encoding
// other than chunked, a length that is not one plain number or that passes what the answer may
// still deliver. A plain class of its own, without curl: the fuzz target reads heads with it.
class AnswerHead {
public:
    // The most bytes a head may bring, well within curl's own cap: the service's heads are a
    // few hundred bytes.
    static constexpr qint64 kMaxBytes = 64 * 1024;

    struct Refusal {
        QString why; // Spanish, for the console
        HttpResult::Cause cause = HttpResult::Cause::Malformed;
    };

    // `limit`: the most body bytes the request's answers may deliver; `spent`: what the earlier
    // hops of its chain delivered.
    AnswerHead(qint64 limit, qint64 spent) : m_limit(limit), m_spent(spent) {}

    // Reads one line of the head; what stops the answer, if anything does.
    std::optional<Refusal> read(const QByteArray& line);

    int status() const { return m_status; }
    const std::optional<qint64>& length() const { return m_length; }
    bool chunked() const { return m_chunked; }
    // Whether the blank line that ends the (last) head came: a connection closed before it
    // brought no answer, however curl took it.
    bool ended() const { return m_ended; }
    // Every byte of the heads read so far: any at all means the request reached the service.
    qint64 bytes() const { return m_bytes; }
    const QByteArray& contentType() const { return m_contentType; }
    const QByteArray& location() const { return m_location; }

    // Whether an answer of `status` carries no body whatever its Content-Length says.
    static bool hasNoBody(int status) {
        return (status >= 100 && status < 200) || status == 204 || status == 304;
    }
    // A number of bytes in mebibytes, for a refusal's text.
    static QString mebibytes(qint64 bytes) {
        return QString::number(double(bytes) / double(1 << 20), 'g', 3);
    }

private:
    std::optional<Refusal> readStatusLine(const QByteArray& line);
    std::optional<Refusal> readField(const QByteArray& name, const QByteArray& value);
    std::optional<Refusal> readLength(const QByteArray& value);

    qint64 m_limit = 0;
    qint64 m_spent = 0;
    qint64 m_bytes = 0;
    int m_status = 0;
    std::optional<qint64> m_length;
    bool m_chunked = false;
    bool m_ended = false;
    QByteArray m_contentType;
    QByteArray m_location;
};
