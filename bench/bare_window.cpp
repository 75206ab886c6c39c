// The baseline of the start-up benchmark: a bare Qt Widgets window of the app's size holding a
// small form like the login form (three fields, a check box and a button), with the caret in
// its first field. It reports and ends the same way as the app under
// QUELVAN_EXIT_WHEN_READY=1, through ReadyForInputExit.
#include "ready_for_input_report.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ReadyForInputExit exit;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(950, 750);
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* first = nullptr;
    for (const char* hint : {"User", "Password", "Company"}) {
        auto* field = new QLineEdit(&window);
        field->setPlaceholderText(QString::fromLatin1(hint));
        layout->addWidget(field);
        if (!first)
            first = field;
    }
    layout->addWidget(new QCheckBox(QStringLiteral("Remember"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Sign in"), &window));
    layout->addStretch(1);
    first->setFocus();
    window.show();
    return application.exec();
}
