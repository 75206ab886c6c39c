#include "main_window.h"
#include "plugin_registration.h"
#include "app/app.h"
#include "app/platform/plugin_registry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quelvan"));
    QApplication::setApplicationName(QStringLiteral("QuelvanDesktop"));
    QApplication::setQuitOnLastWindowClosed(true);

    MainWindow window;
    PluginRegistry registry;
    registerGeneratedPlugins(registry, &window);
    auto app = quelvanMain(registry, window.contentView());
    return application.exec();
}
