/*
 * Reads hand out the array from a current offset and raise a high-water mark, against which each
 * seek is checked.
 */
#include "one_shot_body.h"

#include <cstring>

OneShotBody::OneShotBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent), m_bytes(std::move(bytes)) {
    // Unbuffered, since read-ahead by QIODevice would push the mark past what the reader took.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 OneShotBody::bytesAvailable() const {
    return (m_bytes.size() - m_offset) + QIODevice::bytesAvailable();
}

bool OneShotBody::seek(qint64 position) {
    // After 10 of 30 bytes are read, seek(10) passes but seek(9) fails until answerArrived().
    if (position < 0 || position > m_bytes.size() || (position < m_highest && !m_answered))
        return false;
    if (!QIODevice::seek(position))
        return false;
    m_offset = position;
    return true;
}

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
    const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - m_offset);
    if (count <= 0)
        return 0;
    std::memcpy(data, m_bytes.constData() + m_offset, size_t(count));
    m_offset += count;
    m_highest = qMax(m_highest, m_offset);
    return count;
}
