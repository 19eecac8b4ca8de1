#include "kit/LWPopover.h"

#include "kit/LW.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

LWPopover* LWPopover::show(QWidget* content, QWidget* anchor, Qt::Edge edge, std::function<void()> onClosed)
{
    auto* popover = new LWPopover(content, anchor, edge, std::move(onClosed));
    popover->place();
    popover->QWidget::show();
    popover->activateWindow();
    return popover;
}

LWPopover::LWPopover(QWidget* content, QWidget* anchor, Qt::Edge edge, std::function<void()> onClosed)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_content(content), m_anchor(anchor), m_edge(edge), m_onClosed(std::move(onClosed))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    const int a = kArrowHeight;
    stack->setContentsMargins(edge == Qt::RightEdge ? a : 0, edge == Qt::BottomEdge ? a : 0,
                              edge == Qt::LeftEdge ? a : 0, edge == Qt::TopEdge ? a : 0);
    stack->addWidget(content);
    content->show();
}

void LWPopover::place()
{
    adjustSize();
    if (!m_anchor)
        return;
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    QPoint topLeft;
    switch (m_edge) {
    case Qt::BottomEdge:
        topLeft = {anchor.center().x() - width() / 2, anchor.bottom() + 1};
        break;
    case Qt::TopEdge:
        topLeft = {anchor.center().x() - width() / 2, anchor.top() - height()};
        break;
    case Qt::LeftEdge:
        topLeft = {anchor.left() - width(), anchor.center().y() - height() / 2};
        break;
    case Qt::RightEdge:
        topLeft = {anchor.right() + 1, anchor.center().y() - height() / 2};
        break;
    }
    // Keep the pop-up on the anchor's screen; the arrow still points at the anchor.
    if (QScreen* screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width() + 1)));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height() + 1)));
    }
    move(topLeft);
    const bool horizontalSide = m_edge == Qt::BottomEdge || m_edge == Qt::TopEdge;
    const qreal along = horizontalSide ? anchor.center().x() - topLeft.x() : anchor.center().y() - topLeft.y();
    const qreal length = horizontalSide ? width() : height();
    m_arrowAt = std::clamp<qreal>(along, kArrowWidth, std::max<qreal>(kArrowWidth, length - kArrowWidth));
}

void LWPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).marginsRemoved(contentsMargins());
    QPainterPath shape;
    shape.addRoundedRect(body, 8, 8);
    QPolygonF arrow;
    const qreal a = kArrowHeight, w = kArrowWidth / 2.0;
    switch (m_edge) {
    case Qt::BottomEdge:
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
    shape = shape.united(arrowPath);
    p.fillPath(shape, LW::bgDeep);
    p.setPen(QPen(LW::border, 1));
    p.drawPath(shape);
}

void LWPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LWPopover::closeEvent(QCloseEvent* event)
{
    reportClosed();
    QWidget::closeEvent(event);
}

void LWPopover::hideEvent(QHideEvent* event)
{
    reportClosed();
    QWidget::hideEvent(event);
}

void LWPopover::reportClosed()
{
    if (auto report = std::exchange(m_onClosed, nullptr))
        report();
}
