#pragma once

#include <chrono>
#include <memory>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class QWidget;

// The application's lifecycle as screens see it: notices that the application became active
// again, the request to end the application, and the records on their way to the service, which
// hold the window open.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // Follows the application's state when `followApplication` is set (the real app); tests
    // emit `resumed` themselves.
    explicit AppLifecycle(bool followApplication, QObject* parent = nullptr);

    // Ends the application as closing its window does.
    void requestQuit();

    // How long a close waits for the answer of a record in flight; past it, a close goes through.
    static constexpr std::chrono::milliseconds kCloseBound{15'000};
    // A record on its way: the window stays open until the token is ended or dropped, whichever
    // comes first.
    class RecordInFlight {
    public:
        explicit RecordInFlight(AppLifecycle* lifecycle);
        ~RecordInFlight();
        RecordInFlight(const RecordInFlight&) = delete;
        RecordInFlight& operator=(const RecordInFlight&) = delete;
        void end();

    private:
        QPointer<AppLifecycle> m_lifecycle;
    };
    std::shared_ptr<RecordInFlight> recordInFlight();
    bool recordsInFlight() const { return m_recordsInFlight > 0; }
    // Whether a close of the window must wait: true (and closeHeld()) while a record is in flight
    // and the close bound, counted from the first close it held, has not passed.
    bool holdClose();
    // Tests shorten the bound.
    void setCloseBound(std::chrono::milliseconds bound) { m_closeBound = bound; }
    // Refuses the close events of `window` that holdClose() holds.
    void watchWindow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The application became active again after having been inactive.
    void resumed();
    void quitRequested();
    // A close waits for the answer of a record in flight.
    void closeHeld();

private:
    void recordEnded();

    int m_recordsInFlight = 0;
    std::chrono::milliseconds m_closeBound = kCloseBound;
    QDeadlineTimer m_holdUntil{QDeadlineTimer::Forever}; // forever until a close is held
    bool m_wasInactive = false;
    bool m_quitApplication;
};
