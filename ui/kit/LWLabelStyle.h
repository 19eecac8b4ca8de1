// The caption style: the Medium monospaced face at `size`, shown in capitals
// without changing the string, 0.16 x size points of tracking, in `color`.
// lwLabel applies it to any text widget (QLabel, LWText, a button) and hands
// the widget back. Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

struct LWLabelStyle {
    qreal size = 9;
    QColor color;

    QFont font() const;
    void apply(QWidget* view) const;
};

template<class View> View* lwLabel(View* view, qreal size, const QColor& color)
{
    LWLabelStyle{size, color}.apply(view);
    return view;
}
