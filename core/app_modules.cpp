/*
 * Locates plug-ins by asking the dynamic linker which library holds this very code, and opens them
 * through Qt's loader.
 */
#include "app_modules.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

QString moduleNextToAppLibrary(const QString& fileName) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleNextToAppLibrary), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + u'/' + fileName;
    // Reached when the linker cannot name the library: the executable's folder is used.
    return QCoreApplication::applicationDirPath() + u'/' + fileName;
}

QObject* openModule(const QString& path, QObject* owner, QString* error) {
    auto* loader = new QPluginLoader(path, owner);
    QObject* instance = loader->instance();
    if (!instance && error)
        *error = loader->errorString();
    return instance;
}
