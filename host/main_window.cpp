#include "main_window.h"

#include "ui/app_title.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(appTitle);
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("contentView"));
    setCentralWidget(m_view);
    // The content keeps the frame that the window was given.
    setGeometry(defaultFrame);
}
