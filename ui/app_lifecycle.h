#pragma once

#include <QObject>

// The application's lifecycle as screens see it: notices that the application became active
// again, and the request to end the application.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // Follows the application's state when `followApplication` is set (the real app); tests
    // emit `resumed` themselves.
    explicit AppLifecycle(bool followApplication, QObject* parent = nullptr);

    // Ends the application as closing its window does.
    void requestQuit();

signals:
    // The application became active again after having been inactive.
    void resumed();
    void quitRequested();

private:
    bool m_wasInactive = false;
    bool m_quitApplication;
};
