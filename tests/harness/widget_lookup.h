#pragma once

// How a test reaches a widget: by its object name, as a user's tool would, never through a
// member kept for tests.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The child of `parent` named `name` and of type T, at any depth. A missing one ends the test
// run with a line naming it, instead of a crash on a null pointer further on.
template <typename T> T* childNamed(const QObject* parent, const QString& name) {
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found) {
        qFatal("no %s named \"%s\" under %s", T::staticMetaObject.className(), qPrintable(name),
               parent ? parent->metaObject()->className() : "a null parent");
    }
    return found;
}

// The children of `parent` of type T named `prefix` and a number from 0 on (branch0, branch1,
// ...), in that order, up to the first number missing.
template <typename T> QList<T*> numberedChildren(const QObject* parent, const QString& prefix) {
    QList<T*> found;
    while (T* next = parent->findChild<T*>(prefix + QString::number(found.size())))
        found << next;
    return found;
}
