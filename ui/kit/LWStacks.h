// Stacks of the panel's views: box layouts with the view's spacing and insets,
// flexible space with a minimum, and emptying a stack. Main thread only.
#pragma once

#include <QBoxLayout>
#include <QMargins>
#include <QSpacerItem>
#include <QWidget>

// A horizontal stack on `owner` (or a nested one when owner is null), items
// centred vertically.
inline QHBoxLayout* lwHStack(QWidget* owner, int spacing, QMargins insets = {})
{
    auto* stack = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    stack->setSpacing(spacing);
    stack->setContentsMargins(insets);
    stack->setAlignment(Qt::AlignVCenter);
    return stack;
}

// A vertical stack, items aligned left unless the caller adds them otherwise.
inline QVBoxLayout* lwVStack(QWidget* owner, int spacing, QMargins insets = {})
{
    auto* stack = owner ? new QVBoxLayout(owner) : new QVBoxLayout;
    stack->setSpacing(spacing);
    stack->setContentsMargins(insets);
    return stack;
}

// Flexible space that never shrinks below `minimum` points.
inline void lwFlexibleSpace(QBoxLayout* stack, int minimum = 0)
{
    if (stack->direction() == QBoxLayout::LeftToRight || stack->direction() == QBoxLayout::RightToLeft)
        stack->addSpacerItem(new QSpacerItem(minimum, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    else
        stack->addSpacerItem(new QSpacerItem(0, minimum, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Empties a stack. Its views leave it at once and are deleted later: the one
// being clicked may be what asked for this.
inline void lwClearStack(QLayout* stack)
{
    while (QLayoutItem* item = stack->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}
