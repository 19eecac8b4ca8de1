// Where a popover that asks for its arrow on the control's top edge opens:
// above the control when the screen has room there, else below it (as the
// platforms do when a popover would leave the screen). Main thread only.
#pragma once

#include "kit/LWPopover.h"

#include <QScreen>
#include <QWidget>

inline Qt::Edge popoverEdgeAboveOrBelow(QWidget* anchor, QWidget* content)
{
    const int needed = content->sizeHint().height() + LWPopover::kArrowHeight;
    const QScreen* screen = anchor->screen();
    if (!screen)
        return Qt::TopEdge;
    const int top = anchor->mapToGlobal(QPoint(0, 0)).y();
    return top - needed >= screen->availableGeometry().top() ? Qt::TopEdge : Qt::BottomEdge;
}
