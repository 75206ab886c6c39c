#pragma once

#include <QObject>
#include <QPointer>

class Navigator;
class QWidget;
class QWindow;

// Ends the application once its first screen has been shown: the window has been exposed and
// the screen stack holds a screen, then one more turn of the event loop lets that screen be
// painted. Used by the start-up benchmark (QUELVAN_EXIT_AFTER_FIRST_SCREEN=1) and by the bare
// window it is compared with, which passes no navigator.
class FirstScreenExit : public QObject {
    Q_OBJECT
public:
    FirstScreenExit(QWidget* window, Navigator* navigator, QObject* parent = nullptr);
    ~FirstScreenExit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    QPointer<QWidget> m_window;
    bool m_exposed = false;
    bool m_hasScreen = false;
    bool m_quitting = false;
};
