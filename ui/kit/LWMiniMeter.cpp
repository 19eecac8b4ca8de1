#include "kit/LWMiniMeter.h"

#include "kit/LW.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal kWidth = 22;
constexpr qreal kHeight = 10;
constexpr qreal kSpacing = 2;

// A level that is not a number draws as silence.
double sane(double level)
{
    return std::isnan(level) ? 0.0 : level;
}
}  // namespace

LWMiniMeter::LWMiniMeter(double left, double right, QWidget* parent) : QWidget(parent), m_left(left), m_right(right)
{
    setFixedSize(int(kWidth), int(kHeight));
    setAttribute(Qt::WA_TranslucentBackground);
}

void LWMiniMeter::setLevels(double left, double right)
{
    const bool samePicture = drawsAlike(left, m_left, 0) && drawsAlike(right, m_right, 1);
    m_left = left;
    m_right = right;
    if (!samePicture)
        update();
}

void LWMiniMeter::setBackdrop(const QColor& colour)
{
    // Painting the backdrop itself saves Qt a second painter per frame, and
    // the bars' translucent background becomes the one colour it blends to
    // on that backdrop (worked out by the same blend, so no pixel differs).
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_backdrop = colour.toRgb();
    QImage blend(1, 1, QImage::Format_RGB32);
    blend.fill(m_backdrop);
    {
        QPainter p(&blend);
        p.fillRect(blend.rect(), LW::meterBg);
    }
    m_barBackground = blend.pixelColor(0, 0);
    update();
}

QRectF LWMiniMeter::bar(int channel) const
{
    const qreal barWidth = (kWidth - kSpacing) / 2;
    const QPointF origin((width() - kWidth) / 2, (height() - kHeight) / 2);
    return {origin.x() + channel * (barWidth + kSpacing), origin.y(), barWidth, kHeight};
}

// Two levels draw alike when they fill the same rectangle in the same colour.
bool LWMiniMeter::drawsAlike(double level, double other, int channel) const
{
    const QRectF b = bar(channel);
    return barFill(b, level) == barFill(b, other) && barColor(level) == barColor(other);
}

QRectF LWMiniMeter::barFill(const QRectF& bar, double level)
{
    level = sane(level);
    const qreal h = bar.height();
    const qreal filled = std::max<qreal>(1.0, level < 1.0 ? h * level : h);
    return {bar.left(), bar.bottom() - filled, bar.width(), filled};
}

QColor LWMiniMeter::barColor(double level)
{
    return sane(level) > 0.8 ? LW::meterRed : LW::copper;
}

void LWMiniMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool opaque = m_backdrop.isValid();
    if (opaque)
        p.fillRect(rect(), m_backdrop);
    p.setRenderHint(QPainter::Antialiasing);
    const double levels[] = {m_left, m_right};
    for (int i = 0; i < 2; ++i) {
        const QRectF b = bar(i);
        p.fillRect(b, opaque ? m_barBackground : LW::meterBg);
        QPainterPath fill;
        fill.addRoundedRect(barFill(b, levels[i]), 1, 1);
        p.fillPath(fill, barColor(levels[i]));
    }
}
