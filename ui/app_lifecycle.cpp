#include "app_lifecycle.h"

#include <algorithm>
#include <QApplication>
#include <QWidget>

AppLifecycle::AppLifecycle(bool followApplication, QObject* parent)
    : QObject(parent), m_quitApplication(followApplication) {
    if (!followApplication)
        return;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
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
    if (std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }))
        QCoreApplication::quit();
}
