#include "main_window.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    m_view = new QWidget(this);
    m_view->setObjectName(QStringLiteral("contentView"));
    setCentralWidget(m_view);
    setGeometry(defaultFrame);
}
