#pragma once

#include "core/platform/window_service.h"

#include <QPointer>
#include <QWidget>

class ScreenService;

// The window service on the main window's QWidget calls. Answers that wait (initialisation,
// readiness, show) come on the event loop; every call that changes the window answers "" or,
// when the window is gone, an error text. A size, minimum or maximum larger than the room that
// the screen's available area leaves inside the window's frame is cut down to that room, so that
// the whole window stays on the screen.
class QtWindowService : public WindowService {
    Q_OBJECT
public:
    QtWindowService(QWidget* window, ScreenService* screens, QObject* parent = nullptr);

    void ensureInitialized(QObject* context, std::function<void()> done) override;
    void waitUntilReadyToShow(QObject* context, std::function<void()> ready) override;

    bool isFullScreen() const override;
    bool isMaximized() const override;
    bool isMinimized() const override;

    QString setFullScreen(bool on) override;
    QString unmaximize() override;
    QString restore() override;
    QString setSize(const QSize& size) override;
    QString center() override;
    QString setMinimumSize(const QSize& size) override;
    QString setMaximumSize(const QSize& size) override;
    QString setBackgroundColor(const QColor& color) override;
    void show(QObject* context, std::function<void(QString error)> done) override;
    QString focus() override;

private:
    Qt::WindowStates states() const;
    // The frame's margins around the window, or an estimate while the platform does not know
    // them.
    QMargins frameMargins() const;
    QSize fitted(const QSize& size) const;
    QString setState(Qt::WindowState state, bool on);

    QPointer<QWidget> m_window;
    QPointer<ScreenService> m_screens;
};
