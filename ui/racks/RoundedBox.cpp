/*
 * Paints a filled rounded rectangle over the whole widget and, unless the stroke colour is fully
 * transparent, a one-pixel outline lying inside its edge.
 */
#include "racks/RoundedBox.h"

#include <QPainter>
#include <QPainterPath>

RoundedBox::RoundedBox(QColor fill, qreal radius, QColor stroke, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_stroke(stroke), m_radius(radius)
{}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, m_fill);
    if (m_stroke.alpha() > 0) {
        QPainterPath inner;
        // A half-pixel inset keeps the one-pixel pen wholly inside the widget, where it would
        // otherwise be half clipped; the radius shrinks by the same amount so both shapes stay
        // concentric.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
        p.strokePath(inner, QPen(m_stroke, 1));
    }
}
