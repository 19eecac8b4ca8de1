/*
 * Shows content in a frameless Qt::Popup window beside an anchor, drawing a rounded body with an
 * arrow in the margin that faces the anchor. show() builds, places, shows and focuses the pop-up
 * in that order. place() measures the content and asks LWPopoverPlacement for a side and a length
 * limit. When the limit is positive, it wraps the content in a scroll area. It then sizes the
 * window, moves it, and aims the arrow at the anchor's centre. Later layout or resize events place
 * the pop-up again whenever the content's natural size moves. Closing or hiding reports once
 * through onClosed.
 */
#include "kit/LWPopover.h"

#include "kit/LW.h"
#include "kit/LWKeyboard.h"
#include "kit/LWPanelLook.h"
#include "kit/LWPopoverPlacement.h"
#include "kit/LWScrollArea.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>

LWPopover* LWPopover::show(QWidget* content, QWidget* anchor, Qt::Edge edge, std::function<void()> onClosed)
{
    auto* popover = new LWPopover(content, anchor, edge, std::move(onClosed));
    // Placing before the first show gives the window its size and position before it appears.
    popover->place();
    popover->QWidget::show();
    popover->activateWindow();
    // Focus is taken after activateWindow, so the chosen control gets it in the now active pop-up.
    popover->takeFocus();
    return popover;
}

LWPopover::LWPopover(QWidget* content, QWidget* anchor, Qt::Edge edge, std::function<void()> onClosed)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_content(content), m_anchor(anchor), m_preferredEdge(edge), m_edge(edge), m_onClosed(std::move(onClosed))
{
    // The pop-up is deleted once closed, and with it the content it holds as a child through its
    // layout.
    setAttribute(Qt::WA_DeleteOnClose);
    // A translucent background lets the rounded corners and the area around the arrow show what is
    // beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    lwUsePanelLook(this);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    stack->addWidget(content);
    // setEdge writes the layout's margins, so it has to run after the layout exists.
    setEdge(edge);
    content->show();
}

namespace {
// The size the content asks for, within the limits it has set itself.
QSize naturalSize(const QWidget* content)
{
    // For example, a hint of 200x50, a minimum of 0x80 and a maximum width of 180 give 180x80.
    return content->sizeHint()
        .expandedTo(content->minimumSizeHint())
        .expandedTo(content->minimumSize())
        .boundedTo(content->maximumSize());
}

bool alongX(Qt::Edge edge)
{
    // Above or below the anchor, so the arrow slides along x.
    return edge == Qt::BottomEdge || edge == Qt::TopEdge;
}
}  // namespace

void LWPopover::setEdge(Qt::Edge edge)
{
    m_edge = edge;
    const int a = kArrowHeight;
    // The margin faces the anchor: BottomEdge, with the pop-up below, reserves the top 7 points
    // for an arrow pointing up.
    layout()->setContentsMargins(edge == Qt::RightEdge ? a : 0, edge == Qt::BottomEdge ? a : 0,
                                 edge == Qt::LeftEdge ? a : 0, edge == Qt::TopEdge ? a : 0);
}

// QWidget::adjustSize would keep a window within two thirds of the screen:
// at twice the scale that cuts a tall pop-up short, and the layout's minimum
// then grows it past the screen's edge, after it was placed.
void LWPopover::fitToContent()
{
    resize(sizeHint());
}

void LWPopover::scrollContent()
{
    // Done once: the content stays inside the scroll area for the rest of the pop-up's life.
    if (m_scroll)
        return;
    // Moving the content into the scroll area takes the focus from it; the
    // keyboard stays where it was.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Only focus inside the content is restored; focus elsewhere is left alone.
    if (!m_content->isAncestorOf(focused))
        focused = nullptr;
    QScrollArea* scroll = lwScrollArea(m_content);
    // The scroll area may shrink below its content; place() sets its limits afterwards.
    scroll->setMinimumSize(0, 0);
    layout()->addWidget(scroll);
    m_scroll = scroll;
    // A child added to a window that is already visible stays hidden until shown.
    if (isVisible())
        scroll->show();
    if (focused)
        LWKeyboard::focus(focused, Qt::OtherFocusReason);
}

void LWPopover::place()
{
    // The flag stops the resizes below from re-entering place() through event().
    m_placing = true;
    ensurePolished();
    m_content->ensurePolished();
    layout()->activate();
    // Lifts the limits of the previous placement, including setFixedHeight or setFixedWidth,
    // before measuring.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize content = naturalSize(m_content);
    m_placedFor = content;
    // Without an anchor the window is only sized, never moved.
    if (!m_anchor) {
        fitToContent();
        m_placing = false;
        return;
    }
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QRect area = lwPopoverArea(m_anchor);
    const LWPopoverSide side = lwPopoverSide(anchor, content, area, m_preferredEdge, kArrowHeight);
    const Qt::Edge edge = side.edge;
    const int limit = side.limit;
    setEdge(edge);
    // A positive limit makes the content scroll and caps the window's height (top and bottom
    // edges) or width (left and right edges) at it.
    if (limit > 0)
        scrollContent();
    if (m_scroll) {
        // The content keeps its width; the scroll area takes what is left.
        m_scroll->setMinimumWidth(content.width());
        // Along x, the arrow's 7 points come out of the limit: a limit of 400 lets the scroll area
        // be at most 393 tall.
        m_scroll->setMaximumHeight(alongX(edge) && limit > 0 ? limit - kArrowHeight : content.height());
        // The area keeps the content's full height unless its cap is smaller, so it shrinks only
        // when it must.
        m_scroll->setMinimumHeight(std::min(content.height(), m_scroll->maximumHeight()));
    }
    fitToContent();
    if (limit > 0) {
        if (alongX(edge))
            setFixedHeight(std::min(height(), limit));
        else
            setFixedWidth(std::min(width(), limit));
    }

    // The arrow still points at the anchor where the pop-up has slid.
    const QPoint topLeft = lwPopoverTopLeft(anchor, size(), area, edge);
    move(topLeft);
    const bool horizontalSide = alongX(edge);
    const qreal along = horizontalSide ? anchor.center().x() - topLeft.x() : anchor.center().y() - topLeft.y();
    const qreal length = horizontalSide ? width() : height();
    // The arrow stays at least 14 points from either end: an anchor centre 10 points into a
    // 200-wide pop-up puts the arrow at 14, and 195 puts it at 186.
    m_arrowAt = std::clamp<qreal>(along, kArrowWidth, std::max<qreal>(kArrowWidth, length - kArrowWidth));
    update();
    m_placing = false;
}

bool LWPopover::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The content changed its size (a list filled, a state changed): place
    // again, so a taller pop-up still leaves its control uncovered.
    const bool sizeMayChange = event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize;
    // Comparing with m_placedFor ends the loop: the resize that placement itself causes sees the
    // same natural size and does nothing.
    if (sizeMayChange && !m_placing && isVisible() && naturalSize(m_content) != m_placedFor)
        place();
    return handled;
}

void LWPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body excludes the margin, leaving that strip free for the arrow.
    const QRectF body = QRectF(rect()).marginsRemoved(contentsMargins());
    QPainterPath shape;
    shape.addRoundedRect(body, 8, 8);
    QPolygonF arrow;
    const qreal a = kArrowHeight, w = kArrowWidth / 2.0;
    switch (m_edge) {
    case Qt::BottomEdge:
        // Each arrow's base sits 1 point inside the body, so the union leaves no seam between
        // them.
        arrow << QPointF(m_arrowAt - w, body.top() + 1) << QPointF(m_arrowAt, body.top() - a)
              << QPointF(m_arrowAt + w, body.top() + 1);
        break;
    case Qt::TopEdge:
        arrow << QPointF(m_arrowAt - w, body.bottom() - 1) << QPointF(m_arrowAt, body.bottom() + a)
              << QPointF(m_arrowAt + w, body.bottom() - 1);
        break;
    case Qt::RightEdge:
        arrow << QPointF(body.left() + 1, m_arrowAt - w) << QPointF(body.left() - a, m_arrowAt)
              << QPointF(body.left() + 1, m_arrowAt + w);
        break;
    case Qt::LeftEdge:
        arrow << QPointF(body.right() - 1, m_arrowAt - w) << QPointF(body.right() + a, m_arrowAt)
              << QPointF(body.right() - 1, m_arrowAt + w);
        break;
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(arrow);
    arrowPath.closeSubpath();
    // One outline, so the border runs around the body and the arrow together, with no line across
    // the arrow's base.
    shape = shape.united(arrowPath);
    p.fillPath(shape, LW::bgDeep);
    p.setPen(QPen(LW::border, 1));
    p.drawPath(shape);
}

void LWPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // close() runs closeEvent, which reports before the pop-up is deleted.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LWPopover::closeEvent(QCloseEvent* event)
{
    // Close and hide both report; whichever comes first runs the callback, and the other finds it
    // empty.
    reportClosed();
    QWidget::closeEvent(event);
}

void LWPopover::hideEvent(QHideEvent* event)
{
    reportClosed();
    QWidget::hideEvent(event);
}

void LWPopover::takeFocus()
{
    // A focus the content chose while it was shown wins over the reading order.
    if (QWidget* chosen = focusWidget(); chosen && chosen != this) {
        chosen->setFocus(Qt::PopupFocusReason);
        return;
    }
    const QList<QWidget*> order = LWKeyboard::readingOrder(this);
    if (!order.isEmpty())
        LWKeyboard::focus(order.first(), Qt::PopupFocusReason);
}

void LWPopover::reportClosed()
{
    // The callback is cleared before it runs, so a close or hide triggered from inside it cannot
    // call it twice.
    auto report = std::exchange(m_onClosed, nullptr);
    if (!report)
        return;
    // Focus returns to the anchor before the owner's callback runs.
    if (m_anchor && m_anchor->isVisible())
        m_anchor->setFocus(Qt::PopupFocusReason);
    report();
}
