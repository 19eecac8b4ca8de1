/*
 * Draws a rounded track and, over it, a copper fill whose width is the progress share of the
 * widget's width. Setting the progress stores the value and repaints.
 */
#include "racks/ScanProgressBar.h"

#include "kit/LWRepaint.h"

#include "kit/LW.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ScanProgressBar::ScanProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScanProgressBar::setProgress(double progress)
{
    lwSetAndRepaint(this, m_progress, progress);
}

qreal ScanProgressBar::fillWidth(qreal width, double progress)
{
    // The engine sends 0..1; anything else is held to the track.
    const double kept = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // For a 200-wide track, 0.25 fills 50, 1.4 is held to 200, and -0.2 or NaN fills nothing, so
    // the paint step is skipped.
    return width * kept;
}

void ScanProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(track, LW::bgRow);
    const qreal w = fillWidth(width(), m_progress);
    if (w > 0) {
        QPainterPath fill;
        // The horizontal radius is capped at half the fill's width, so a narrow fill still forms a
        // valid shape: a 4-wide fill gets radius 2.
        fill.addRoundedRect(QRectF(0, 0, w, height()), std::min<qreal>(3, w / 2), 3);
        p.fillPath(fill, LW::copper);
    }
}
