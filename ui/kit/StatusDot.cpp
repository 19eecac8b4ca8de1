/*
 * Paints a filled circle of a given diameter in the middle of its rectangle. When it has a glow,
 * it carries an unoffset QGraphicsDropShadowEffect in the glow colour. applyGlow keeps that effect
 * in step with the glow fields and runs from the constructor and whenever setGlow changes either
 * value. setColor only repaints.
 */
#include "kit/StatusDot.h"

#include "kit/LWRepaint.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

StatusDot::StatusDot(qreal diameter, QColor color, QColor glowColor, qreal glowRadius, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(color), m_glowColor(glowColor), m_glowRadius(glowRadius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without a glow, this call installs no effect.
    applyGlow();
}

void StatusDot::setColor(const QColor& color)
{
    lwSetAndRepaint(this, m_color, color);
}

void StatusDot::setGlow(const QColor& glowColor, qreal glowRadius)
{
    // An unchanged glow returns early, so the existing effect is not touched.
    if (glowColor == m_glowColor && glowRadius == m_glowRadius)
        return;
    m_glowColor = glowColor;
    m_glowRadius = glowRadius;
    applyGlow();
}

void StatusDot::applyGlow()
{
    // A shadow effect paints outside the widget's own rectangle, so the dot
    // keeps its size in the layout and the glow spills over its neighbours.
    if (!hasGlow()) {
        // Qt deletes the effect that was installed before, so the glow goes away with it.
        setGraphicsEffect(nullptr);
        return;
    }
    // An effect already installed is reused and only given new values.
    auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (!glow) {
        glow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(glow);
    }
    glow->setOffset(0, 0);
    // The blur radius is twice the glow radius: a radius of 4 blurs over 8.
    glow->setBlurRadius(2 * m_glowRadius);
    glow->setColor(m_glowColor);
}

QSize StatusDot::sizeHint() const
{
    // A fractional diameter is rounded up, so 7.5 gives an 8 by 8 hint.
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_diameter / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(rect()).center(), r, r);
}
