// The baseline of the start-up benchmark: a bare Qt Widgets window of the app's size, ended
// the same way as QuelvanDesktop under QUELVAN_EXIT_AFTER_FIRST_SCREEN=1: once the window has
// been exposed, plus one turn of the event loop for its painting.
#include "first_paint_report.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
class ExitWhenExposed : public QObject {
public:
    explicit ExitWhenExposed(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !m_done && watched == m_window->windowHandle() &&
            m_window->windowHandle()->isExposed()) {
            m_done = true;
            // The window paints itself while this event is delivered; report after that.
            QTimer::singleShot(0, qApp, [] {
                reportFirstPaint();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_done = false;
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(950, 750);
    ExitWhenExposed exit(&window);
    application.installEventFilter(&exit);
    window.show();
    return application.exec();
}
