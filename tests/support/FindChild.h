// Finding a view's children the way Qt tests do: by type and object name. A
// missing child fails the test at once with its type and name, and gives null.
// Children a view has let go of (deleteLater) are deleted first, so only the
// ones it still shows are found. Main thread only.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

// The first descendant of `parent` of type T named `name`.
template<class T> T* child(const QObject* parent, const char* name)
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
template<class T> QList<T*> childrenNamed(const QObject* parent, const char* name = nullptr)
{
    if (!parent)
        return {};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return name ? parent->findChildren<T*>(QString::fromLatin1(name)) : parent->findChildren<T*>();
}

// The first descendant of type T named `name`, or null: for children a view
// shows only in some states, where absence is not a failure.
template<class T> T* childIfAny(const QObject* parent, const char* name)
{
    return childrenNamed<T>(parent, name).value(0);
}

// Where a widget stands in its parent's layout tree, depth first; -1 when it is
// in none.
inline int layoutPosition(const QWidget* widget)
{
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent || !parent->layout())
        return -1;
    int position = 0;
    const auto walk = [&](const auto& self, const QLayout* layout) -> bool {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == widget)
                return true;
            ++position;
            if (item->layout() && self(self, item->layout()))
                return true;
        }
        return false;
    };
    return walk(walk, parent->layout()) ? position : -1;
}

// Every descendant of type T named `name` (any name when null), in the order
// its layout shows them: rows that are reordered in place keep their creation
// order among the children but not on screen.
template<class T> QList<T*> childrenInLayoutOrder(const QObject* parent, const char* name = nullptr)
{
    QList<T*> found = childrenNamed<T>(parent, name);
    std::stable_sort(found.begin(), found.end(),
                     [](const T* a, const T* b) { return layoutPosition(a) < layoutPosition(b); });
    return found;
}
