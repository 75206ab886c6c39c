#pragma once

#include <QString>

class QObject;

// The app's modules: Qt plug-ins that lie next to the app library and are opened on first use
// (the devices), so that the libraries behind them load only then.

// The path of the module file `fileName` in the folder of the library that holds the core (the
// app library): where the app's modules lie, in the build tree as once installed.
QString moduleNextToAppLibrary(const QString& fileName);

// Opens the Qt plug-in module at `path` for `owner` and answers its instance, or null with the
// reason in `error`. The module is never unloaded: what it makes lives until the end of the run.
QObject* openModule(const QString& path, QObject* owner, QString* error);
