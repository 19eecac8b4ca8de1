// A small filled circle with an optional glow around it: the connection and
// engine dots of the top bar and status bar and the recording badge's dot.
// Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class StatusDot : public QWidget {
    Q_OBJECT
public:
    // diameter in points; glowRadius 0 (or a clear glow colour) draws no glow.
    StatusDot(qreal diameter, QColor color, QColor glowColor = Qt::transparent, qreal glowRadius = 0,
              QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setGlow(const QColor& glowColor, qreal glowRadius);
    QColor color() const { return m_color; }
    QColor glowColor() const { return m_glowColor; }
    bool hasGlow() const { return m_glowRadius > 0 && m_glowColor.alpha() > 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyGlow();
    qreal m_diameter;
    QColor m_color;
    QColor m_glowColor;
    qreal m_glowRadius;
};
