// Where a pop-up goes beside the control it hangs from: the side (the asked
// one when the pop-up fits there, else the opposite one when it fits there,
// else the roomier one) and the point, slid along the control's edge to stay
// within the area. With room on neither side the pop-up keeps its size and
// moves across onto its control, whole in the area; only one longer than the
// area is shortened to the roomier side's room. Every pop-up of the panel is
// placed by these. Pure functions; any thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

struct LWPopoverSide {
    Qt::Edge edge;
    int limit = -1;  // the room the pop-up must fit into across that edge, arrow included; -1: no limit
};

// anchor and area in one coordinate system; content: the pop-up's natural
// size without the arrow. An invalid area leaves the asked side.
LWPopoverSide lwPopoverSide(const QRect& anchor, const QSize& content, const QRect& area, Qt::Edge preferred,
                            int arrowHeight);

// The top-left corner of a pop-up of `size` (arrow included) on `edge` of the
// anchor, centred on it and slid to stay within the area: along that edge,
// and across it where that side has not room enough.
QPoint lwPopoverTopLeft(const QRect& anchor, const QSize& size, const QRect& area, Qt::Edge edge);

// The area a pop-up of this control must stay in, in the coordinates of
// QWidget::mapToGlobal: the screen's available area where the window system
// tells a window its place; on Wayland, which never does (Qt's idea of the
// window's place is made up, so the room to the screen's edges is unknown),
// the control's own window: a pop-up placed relative to the panel and within
// it is on the screen whenever the panel is. Main thread only.
QRect lwPopoverArea(const QWidget* anchor);
