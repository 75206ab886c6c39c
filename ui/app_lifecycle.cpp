#include "app_lifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>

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
    if (m_quitApplication)
        QCoreApplication::quit();
}
