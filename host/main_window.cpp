#include "main_window.h"

#include "ui/app_title.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(appTitle);
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("contentView"));
    setCentralWidget(m_view);
    // The content keeps the frame that the window was given.
    setGeometry(defaultFrame);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The normal start, at the content's size, makes no scroll area.
    if (!m_scroll && (event->size().width() < contentSize.width() ||
                      event->size().height() < contentSize.height()))
        scrollContent();
}

void MainWindow::scrollContent() {
    // Moving the content takes the keyboard focus from whatever control held it: it goes back
    // once the content sits in the scroll area.
    const QPointer<QWidget> focused = m_view->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("contentScroll"));
    m_scroll->setAccessibleName(QStringLiteral("Contenido de la ventana"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is no stop of its own for Tab; the content's controls are.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_view->setMinimumSize(contentSize);
    m_scroll->setWidget(takeCentralWidget());
    setCentralWidget(m_scroll);
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    connect(qApp, &QApplication::focusChanged, m_scroll, [this](QWidget*, QWidget* now) {
        if (!now || !m_view->isAncestorOf(now))
            return;
        m_scroll->ensureWidgetVisible(now);
        // A screen that opens focuses its first control before its layout has placed it: once
        // the layout has run, the control is brought into view again where it really is.
        QTimer::singleShot(0, now, [this, now] {
            if (now->hasFocus())
                m_scroll->ensureWidgetVisible(now);
        });
    });
}
