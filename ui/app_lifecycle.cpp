/*
 * Announces a return to the active state, carries out quit requests and holds window closes while
 * records are in flight. A token raises the count when made and lowers it once when it ends. The
 * event filter that watchWindow installs asks holdClose, which starts a deadline at the first
 * close it holds and refuses closes until that runs out or the count is back to zero.
 */
#include "app_lifecycle.h"

#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QWidget>

AppLifecycle::AppLifecycle(bool followApplication, QObject* parent)
    : QObject(parent), m_quitApplication(followApplication) {
    if (!followApplication)
        return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        // ApplicationActive is announced only after some other state has been
                        // seen, so an activation that arrives first emits nothing.
                        if (m_wasInactive)
                            emit resumed();
                        m_wasInactive = false;
                    } else {
                        m_wasInactive = true;
                    }
                });
    }
}

void AppLifecycle::requestQuit() {
    emit quitRequested();
    if (!m_quitApplication)
        return;
    // The way out that closing the window takes: every window gets its close event, and the
    // last one closed ends the application. A window that refuses to close keeps it running.
    QApplication::closeAllWindows();
    const QWidgetList windows = QApplication::topLevelWidgets();
    // With no window left visible the quit is made explicit; a window whose close was held is
    // still visible, so the application goes on.
    if (std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }))
        QCoreApplication::quit();
}

AppLifecycle::RecordInFlight::RecordInFlight(AppLifecycle* lifecycle) : m_lifecycle(lifecycle) {
    ++lifecycle->m_recordsInFlight;
}

AppLifecycle::RecordInFlight::~RecordInFlight() {
    end();
}

void AppLifecycle::RecordInFlight::end() {
    if (m_lifecycle)
        m_lifecycle->recordEnded();
    // Clearing the pointer keeps the destructor from lowering the count again after an explicit
    // end().
    m_lifecycle.clear();
}

std::shared_ptr<AppLifecycle::RecordInFlight> AppLifecycle::recordInFlight() {
    return std::make_shared<RecordInFlight>(this);
}

void AppLifecycle::recordEnded() {
    // Back to forever, so the next record's first held close gets a full bound.
    if (--m_recordsInFlight == 0)
        m_holdUntil = QDeadlineTimer(QDeadlineTimer::Forever);
}

bool AppLifecycle::holdClose() {
    if (m_recordsInFlight == 0)
        return false;
    // With the bound at 15 s, a first close at 0 s is held and starts the timer, one at 10 s is
    // held, and one at 16 s passes. Records added meanwhile do not extend it.
    if (m_holdUntil.isForever())
        m_holdUntil = QDeadlineTimer(m_closeBound);
    else if (m_holdUntil.hasExpired())
        return false;
    emit closeHeld();
    return true;
}

void AppLifecycle::watchWindow(QWidget* window) {
    if (window)
        window->installEventFilter(this);
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && holdClose()) {
        // Returning true keeps the event from the window's own closeEvent, and ignore() is what
        // tells Qt that the close was refused.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
