#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once from its start to its end and never rewound.
//
// Qt's HTTP stack sends a request again, without telling anyone, when its connection closed
// before any byte of the answer arrived; to do so it rewinds the body. A service may well have
// stored a record before it failed to answer, so a POST must reach it at most once: with this
// body the rewind fails, and the request ends with a failure instead of a second copy.
//
// Once the answer's headers have arrived the request has been received and answered, and
// nothing sends it again; Qt still rewinds the body as it reads a 307 or 308 answer (even
// when it follows nothing), and that rewind must not turn the answer into a failure.
class OneShotBody : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent = nullptr);

    // The answer's headers have arrived: a rewind from now on sends nothing again.
    void answerArrived() { m_answered = true; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override;
    bool atEnd() const override { return m_offset >= m_bytes.size(); }
    // Moving back to a byte that has already been read fails.
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
    qint64 m_highest = 0; // one past the furthest byte handed out so far
    bool m_answered = false;
};
