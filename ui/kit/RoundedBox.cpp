/*
 * Fills the widget's rectangle as a rounded shape and, when the stroke colour is valid and not
 * fully transparent, strokes a second, inset rounded path inside it. setStroke changes only the
 * stroke colour through lwSetAndRepaint.
 */
#include "kit/RoundedBox.h"

#include "kit/LWRepaint.h"

#include <QPainter>
#include <QPainterPath>

RoundedBox::RoundedBox(QColor fill, qreal radius, QColor stroke, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_stroke(stroke), m_radius(radius), m_strokeWidth(strokeWidth)
{}

void RoundedBox::setStroke(const QColor& stroke)
{
    lwSetAndRepaint(this, m_stroke, stroke);
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, m_fill);
    if (m_stroke.isValid() && m_stroke.alpha() > 0) {
        // The line lies wholly inside the shape's edge.
        const qreal half = m_strokeWidth / 2;
        QPainterPath inner;
        // The path is inset by half the pen width and its radius shrinks by the same amount, so
        // the pen lies inside the fill and its corners stay concentric. With width 1 and radius 7,
        // the path sits 0.5 in and has radius 6.5.
        inner.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius - half, m_radius - half);
        p.strokePath(inner, QPen(m_stroke, m_strokeWidth));
    }
}
