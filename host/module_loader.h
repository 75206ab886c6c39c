#pragma once

#include <QObject>
#include <QString>

class Console;

// Opens one of the app's modules (a Qt plug-in kept next to the app library) once, on the
// first call of instance(). The module's metadata carries the version of the app it was built
// with; a module of another version is refused unopened, before its code or its libraries come
// in. The loader is never unloaded: what the module makes lives until the end of the run.
class ModuleLoader : public QObject {
    Q_OBJECT
public:
    explicit ModuleLoader(QString path, QObject* parent = nullptr);

    // Where a module of this file name lives: next to the app library, in the build tree as
    // once installed.
    static QString pathNextToApp(const QString& fileName);
    // The app's version, which a module's metadata must carry.
    static QString appVersion();

    // The module's instance, opened on the first call; nullptr when it cannot be opened, with
    // the reason in error().
    QObject* instance();
    // Whether instance() has been called already.
    bool tried() const { return m_tried; }
    QString path() const { return m_path; }
    // Why the module could not be opened; "" until instance() has failed.
    QString error() const { return m_error; }

protected:
    // The instance, if `isKind` says it is the module this loader is for; otherwise nullptr,
    // with the reason in error() ("not of its kind" when it opened but is another module). The
    // first call that fails writes `failure` once to `console` (when given), with %1 the path
    // and %2 the reason.
    QObject* instanceOfKind(bool (*isKind)(QObject*), const QString& notOfKind, Console* console,
                            const QString& failure);

private:
    QObject* open();

    QString m_path;
    bool m_tried = false;
    bool m_kindChecked = false;
    QObject* m_instance = nullptr;
    QString m_error;
};
