#include "kit/LWPopoverPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
Qt::Edge opposite(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    }
    return edge;
}

// Room between the anchor's edge and the area's.
int roomOn(Qt::Edge edge, const QRect& anchor, const QRect& area)
{
    switch (edge) {
    case Qt::TopEdge:
        return anchor.top() - area.top();
    case Qt::BottomEdge:
        return area.bottom() - anchor.bottom();
    case Qt::LeftEdge:
        return anchor.left() - area.left();
    case Qt::RightEdge:
        return area.right() - anchor.right();
    }
    return 0;
}

bool alongX(Qt::Edge edge)
{
    return edge == Qt::BottomEdge || edge == Qt::TopEdge;
}
}  // namespace

LWPopoverSide lwPopoverSide(const QRect& anchor, const QSize& content, const QRect& area, Qt::Edge preferred,
                            int arrowHeight)
{
    LWPopoverSide side{preferred};
    if (!area.isValid())
        return side;
    const int needed = (alongX(preferred) ? content.height() : content.width()) + arrowHeight;
    const int room = roomOn(preferred, anchor, area), other = roomOn(opposite(preferred), anchor, area);
    if (needed <= room)
        return side;
    if (needed <= other || other > room)
        side.edge = opposite(preferred);
    // Room on neither side: a pop-up that fits in the area keeps its size and
    // moves across its control into the area (lwPopoverTopLeft); only one
    // longer than the whole area is shortened to the roomier side.
    const int extent = alongX(preferred) ? area.height() : area.width();
    if (needed > std::max(room, other) && needed > extent)
        side.limit = std::max(1, std::max(room, other));
    return side;
}

QPoint lwPopoverTopLeft(const QRect& anchor, const QSize& size, const QRect& area, Qt::Edge edge)
{
    QPoint topLeft;
    switch (edge) {
    case Qt::BottomEdge:
        topLeft = {anchor.center().x() - size.width() / 2, anchor.bottom() + 1};
        break;
    case Qt::TopEdge:
        topLeft = {anchor.center().x() - size.width() / 2, anchor.top() - size.height()};
        break;
    case Qt::LeftEdge:
        topLeft = {anchor.left() - size.width(), anchor.center().y() - size.height() / 2};
        break;
    case Qt::RightEdge:
        topLeft = {anchor.right() + 1, anchor.center().y() - size.height() / 2};
        break;
    }
    // Along the edge the pop-up slides into the area; across it too, where
    // its side has not room enough (it then covers part of its control).
    if (area.isValid()) {
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width() + 1)));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height() + 1)));
    }
    return topLeft;
}

QRect lwPopoverArea(const QWidget* anchor)
{
    if (!anchor)
        return {};
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const QWidget* window = anchor->window();
        return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    }
    const QScreen* screen = anchor->screen();
    return screen ? screen->availableGeometry() : QRect();
}
