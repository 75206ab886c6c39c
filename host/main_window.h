#pragma once

#include <QMainWindow>

// The single main window. Its initial frame is our own default; the app library sets its final
// size, position and limits through the window service.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QRect defaultFrame{QPoint(100, 100), QSize(950, 750)};

    explicit MainWindow(QWidget* parent = nullptr);
    // Where the app library puts everything it shows.
    QWidget* contentView() const { return m_view; }

private:
    QWidget* m_view;
};
