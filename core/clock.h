#pragma once

#include <QDate>

// Where "today" comes from. The app reads the system's clock; tests fix the day so that they
// do not depend on when they run.
class Clock {
public:
    virtual ~Clock() = default;
    // Today in local time.
    virtual QDate today() const = 0;

protected:
    Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)
};

class SystemClock final : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
};
