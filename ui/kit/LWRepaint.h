// Storing a value a view draws: the view repaints, unless it already holds
// that value. Main thread only.
#pragma once

#include <QWidget>

template<typename T> void lwSetAndRepaint(QWidget* view, T& drawn, const T& value)
{
    if (drawn == value)
        return;
    drawn = value;
    view->update();
}
