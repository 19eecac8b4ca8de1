/*
 * A 14 by 14 spinner draws a 270-degree arc whose start moves 30 degrees every 50 ms. Showing the
 * widget starts the timer and hiding it stops the timer, so a hidden spinner costs nothing.
 */
#include "racks/ScanSpinner.h"

#include "kit/LW.h"

#include <QPainter>

ScanSpinner::ScanSpinner(QWidget* parent) : QWidget(parent)
{
    setFixedSize(14, 14);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ScanSpinner::showEvent(QShowEvent*)
{
    m_timer.start();
}

void ScanSpinner::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void ScanSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(LW::textSecondary, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arc angles in sixteenths of a degree, and a negative start turns clockwise, so
    // the gap in the arc moves clockwise as the angle grows.
    p.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
}
