/*
 * Waits for two conditions that may come in either order: the window's expose event, caught by a
 * filter on the application, and a screen on the navigator's stack. Each of them leads to check(),
 * which does nothing until both hold. It then writes the report and posts the quit to the event
 * loop.
 */
#include "first_screen_exit.h"

#include "first_paint_report.h"

#include "ui/navigator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FirstScreenExit::FirstScreenExit(QWidget* window, Navigator* navigator, QObject* parent)
    : QObject(parent), m_window(window) {
    if (navigator) {
        m_hasScreen = navigator->depth() > 0;
        connect(navigator, &Navigator::changed, this, [this, navigator] {
            m_hasScreen = navigator->depth() > 0;
            check();
        });
    } else {
        m_hasScreen = true;
    }
    QCoreApplication::instance()->installEventFilter(this);
}

FirstScreenExit::~FirstScreenExit() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FirstScreenExit::eventFilter(QObject* watched, QEvent* event) {
    // The handle is looked up at each event because a widget has no QWindow until its native
    // window is made. An expose event also comes when a window stops being visible, hence
    // isExposed().
    if (event->type() == QEvent::Expose && !m_exposed && m_window &&
        watched == m_window->windowHandle() && m_window->windowHandle()->isExposed()) {
        m_exposed = true;
        // The window paints itself while this event is delivered; check after that.
        QTimer::singleShot(0, this, &FirstScreenExit::check);
    }
    return QObject::eventFilter(watched, event);
}

void FirstScreenExit::check() {
    if (m_quitting || !m_exposed || !m_hasScreen)
        return;
    // The navigator may change again before the posted quit runs; the flag keeps the report to one
    // line.
    m_quitting = true;
    reportFirstPaint();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}
