#pragma once

#include <functional>
#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>

// Prepares and shows the one window of the program. Every call that changes the window
// answers with "" on success or an error text.
class WindowService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Calls `done` once the service has answered (on the event loop).
    virtual void ensureInitialized(QObject* context, std::function<void()> done) = 0;
    // Calls `ready` once the window can be prepared and shown.
    virtual void waitUntilReadyToShow(QObject* context, std::function<void()> ready) = 0;

    virtual bool isFullScreen() const = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;

    virtual QString setFullScreen(bool on) = 0;
    virtual QString unmaximize() = 0;
    virtual QString restore() = 0;
    virtual QString setSize(const QSize& size) = 0;
    virtual QString center() = 0;
    virtual QString setMinimumSize(const QSize& size) = 0;
    virtual QString setMaximumSize(const QSize& size) = 0;
    virtual QString setBackgroundColor(const QColor& color) = 0;
    // Shows the window, restoring it first if minimised, and makes it the active window;
    // `done` runs once it is shown.
    virtual void show(QObject* context, std::function<void(QString error)> done) = 0;
    virtual QString focus() = 0;
};
