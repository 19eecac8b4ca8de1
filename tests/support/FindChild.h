// Finding a view's children the way Qt tests do: by type and object name. A
// missing child fails the test at once with its type and name, and gives null.
// Children a view has let go of (deleteLater) are deleted first, so only the
// ones it still shows are found. Main thread only.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <gtest/gtest.h>

// The first descendant of `parent` of type T named `name`.
template <class T>
T* child(const QObject* parent, const char* name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named \"" << name << "\" in "
                      << (parent ? parent->metaObject()->className() : "null");
    return found;
}

// Every descendant of type T named `name` (any name when null), in the order
// they were created; empty is not a failure.
template <class T>
QList<T*> childrenNamed(const QObject* parent, const char* name = nullptr)
{
    if (!parent)
        return {};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return name ? parent->findChildren<T*>(QString::fromLatin1(name)) : parent->findChildren<T*>();
}
