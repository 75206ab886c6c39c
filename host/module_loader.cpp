/*
 * Locates a plug-in file, checks the version in its metadata and creates its root object at most
 * once. instance() calls open() the first time and keeps the result, null included, so a failed
 * module is not tried again. instanceOfKind() builds on it, adding a type check and a single
 * console line.
 */
#include "module_loader.h"

#include "app/app.h"
#include "core/console.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

ModuleLoader::ModuleLoader(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)) {}

QString ModuleLoader::pathNextToApp(const QString& fileName) {
    Dl_info info{};
    // dladdr names the library that holds quelvanMain, so the module is sought beside that library
    // even when the executable sits elsewhere: /a/lib/app.so gives /a/lib/ plus fileName. The
    // executable's folder is the fallback.
    if (dladdr(reinterpret_cast<void*>(&quelvanMain), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + u'/' + fileName;
    return QCoreApplication::applicationDirPath() + u'/' + fileName;
}

QString ModuleLoader::appVersion() {
    return QStringLiteral(QUELVAN_APP_VERSION);
}

QObject* ModuleLoader::open() {
    auto* loader = new QPluginLoader(m_path, this);
    // The metadata is read from the file without loading it.
    const QJsonObject metaData = loader->metaData();
    if (!metaData.isEmpty()) {
        // Qt nests the plug-in's own JSON under "MetaData". A missing version reads as empty,
        // differs from appVersion() and is reported as "desconocida".
        const QString version = metaData.value(QLatin1String("MetaData"))
                                    .toObject()
                                    .value(QLatin1String("version"))
                                    .toString();
        if (version != appVersion()) {
            m_error =
                QStringLiteral("versión %1, se esperaba %2")
                    .arg(version.isEmpty() ? QStringLiteral("desconocida") : version, appVersion());
            return nullptr;
        }
    }
    QObject* instance = loader->instance();
    if (!instance)
        m_error = loader->errorString();
    return instance;
}

QObject* ModuleLoader::instanceOfKind(bool (*isKind)(QObject*), const QString& notOfKind,
                                      Console* console, const QString& failure) {
    // Kept apart from m_tried, so an earlier direct call of instance() does not use up the one
    // console line.
    const bool first = !m_kindChecked;
    m_kindChecked = true;
    QObject* opened = instance();
    if (opened && !isKind(opened)) {
        m_error = notOfKind;
        opened = nullptr;
    }
    if (!opened && first && console)
        console->line(failure.arg(m_path, m_error));
    return opened;
}

QObject* ModuleLoader::instance() {
    if (!m_tried) {
        m_tried = true;
        m_instance = open();
    }
    return m_instance;
}
