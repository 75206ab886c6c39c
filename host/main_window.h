#pragma once

#include <QMainWindow>

class QScrollArea;

// The single main window. Its initial frame is our own default; the app library sets its final
// size, position and limits through the window service. The app lays its content out for the
// default frame's size: a window that the screen leaves smaller shows that content in a scroll
// area, which keeps the focused control in view.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QRect defaultFrame{QPoint(100, 100), QSize(950, 750)};
    static constexpr QSize contentSize = defaultFrame.size();

    explicit MainWindow(QWidget* parent = nullptr);
    // Where the app library puts everything it shows.
    QWidget* contentView() const { return m_view; }
    // The scroll area around the content, made the first time the window is smaller than the
    // content; null until then.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scrollContent();

    QWidget* m_view;
    QScrollArea* m_scroll = nullptr;
};
