#include "kit/LWMiniMeter.h"

#include "kit/LW.h"

#include <QCache>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal kWidth = 22;
constexpr qreal kHeight = 10;
constexpr qreal kSpacing = 2;
constexpr qreal kBarWidth = (kWidth - kSpacing) / 2;

// A bar's fill height is kept to this fraction of a device pixel: finer than
// the shades an antialiased edge can show.
constexpr qreal kFillSteps = 64;

// A level that is not a number draws as silence.
double sane(double level)
{
    return std::isnan(level) ? 0.0 : level;
}

// Rasterising a rounded fill costs several times what copying a picture of
// it does, and the rack cards repaint their meters 30 times a second; so
// each bar fill is rasterised once per height, colour and pixel density and
// copied whenever it is drawn again.
struct FillKey {
    QRgb colour;
    qreal devicePixelRatio;
    int steps;  // the fill's height in kFillSteps of a device pixel
    friend bool operator==(const FillKey&, const FillKey&) = default;
};

size_t qHash(const FillKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.colour, key.devicePixelRatio, key.steps);
}

int fillSteps(qreal filled, qreal devicePixelRatio)
{
    return qRound(filled * devicePixelRatio * kFillSteps);
}

// At most a few megabytes: every height of both colours at twice the pixel
// density, with room to spare.
QCache<FillKey, QImage>& fillPictures()
{
    static QCache<FillKey, QImage> cache(4 * 1024 * 1024);
    return cache;
}

QPainterPath roundedFill(const QRectF& fill)
{
    QPainterPath path;
    path.addRoundedRect(fill, 1, 1);
    return path;
}

// A bar with its fill of `steps` in `colour`, the rest transparent; none
// when it would not fit in the cache.
const QImage* fillPicture(qreal devicePixelRatio, int steps, const QColor& colour)
{
    const FillKey key{colour.rgba(), devicePixelRatio, steps};
    if (const QImage* picture = fillPictures().object(key))
        return picture;
    const QSizeF size(kBarWidth, kHeight);
    auto* picture = new QImage((size * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture->setDevicePixelRatio(devicePixelRatio);
    picture->fill(Qt::transparent);
    {
        QPainter p(picture);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal filled = steps / kFillSteps / devicePixelRatio;
        p.fillPath(roundedFill(QRectF(0, size.height() - filled, size.width(), filled)), colour);
    }
    // The cache deletes at once what does not fit.
    return fillPictures().insert(key, picture, picture->sizeInBytes()) ? picture : nullptr;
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
    const QPointF origin((width() - kWidth) / 2, (height() - kHeight) / 2);
    return {origin.x() + channel * (kBarWidth + kSpacing), origin.y(), kBarWidth, kHeight};
}

// Two levels draw alike when their fills come out the same height in the
// same colour.
bool LWMiniMeter::drawsAlike(double level, double other, int channel) const
{
    const QRectF b = bar(channel);
    const qreal ratio = devicePixelRatioF();
    return fillSteps(barFill(b, level).height(), ratio) == fillSteps(barFill(b, other).height(), ratio) &&
        barColor(level) == barColor(other);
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
    // Where this painter draws: the screen, or a picture of another density
    // when the panel is rendered to a file.
    const QTransform toDevice = p.deviceTransform();
    const bool scaledOnly = toDevice.type() <= QTransform::TxScale && toDevice.m11() == toDevice.m22();
    const double levels[] = {m_left, m_right};
    for (int i = 0; i < 2; ++i) {
        const QRectF b = bar(i);
        p.fillRect(b, opaque ? m_barBackground : LW::meterBg);
        const QRectF fill = barFill(b, levels[i]);
        const QColor colour = barColor(levels[i]);
        // A stored fill is copied pixel for pixel, so only onto whole pixels.
        const QPointF at = toDevice.map(b.topLeft());
        const QImage* picture = scaledOnly && at == QPointF(at.toPoint())
            ? fillPicture(toDevice.m11(), fillSteps(fill.height(), toDevice.m11()), colour)
            : nullptr;
        if (picture) {
            p.drawImage(b.topLeft(), *picture);
        } else {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(roundedFill(fill), colour);
        }
    }
}
