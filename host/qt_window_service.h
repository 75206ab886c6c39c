#pragma once

#include "core/platform/window_service.h"

#include <QPointer>
#include <QWidget>

class ScreenService;

// The window service on the main window's QWidget calls. Answers that wait (initialisation,
// readiness, show) come on the event loop; every call that changes the window answers "" or,
// when the window is gone, an error text. A size, minimum or maximum larger than the room that
// the screen's available area leaves inside the window's frame is cut down to that room, so that
// the whole window stays on the screen; the frame's size is estimated until the window has been
// framed, and the window is cut again to the real frame then.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::WindowStates states() const;
    // The frame's margins around the window as the platform knows them (none before the
    // window is first framed), or with an estimate for the unknown.
    QMargins knownFrameMargins() const;
    QMargins frameMargins() const;
    // The size cut to the screen's room (see above), noting the margins it was cut with.
    QSize fitted(const QSize& size);
    // Cuts the asked size and limits again, once the frame is known, and keeps it on screen.
    void refit();

    struct Asked {
        QSize size, minimum, maximum; // invalid until asked
    };
    Asked m_asked;
    QMargins m_fittedWith;
    QString setState(Qt::WindowState state, bool on);

    QPointer<QWidget> m_window;
    QPointer<ScreenService> m_screens;
};
