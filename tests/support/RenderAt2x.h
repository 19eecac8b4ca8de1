// Renders a widget as the panel shows it on a 2x screen, for pixel checks.
#pragma once

#include <QColor>
#include <QImage>
#include <QLayout>

#include <QWidget>

#include <cmath>

inline QImage renderAt2x(QWidget* widget, const QColor& background = Qt::black)
{
    widget->ensurePolished();
    if (QLayout* layout = widget->layout())
        layout->activate();
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels equal within a small tolerance per channel (antialiasing, rounding).
inline bool closeTo(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
        std::abs(a.blue() - b.blue()) <= tolerance;
}

// A colour drawn with `opacity` over `background`.
inline QColor over(const QColor& color, qreal opacity, const QColor& background)
{
    const qreal a = color.alphaF() * opacity;
    return QColor::fromRgbF(color.redF() * a + background.redF() * (1 - a),
                            color.greenF() * a + background.greenF() * (1 - a),
                            color.blueF() * a + background.blueF() * (1 - a));
}

// Whether a pixel that `matches` is drawn inside `area` (in points) of `image`,
// a 2x render.
template<typename Match> bool drawnIn(const QImage& image, const QRect& area, Match&& matches)
{
    const QRect pixels = QRect(area.topLeft() * 2, area.size() * 2) & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (matches(image.pixelColor(x, y)))
                return true;
    return false;
}

// Where `part`, a widget inside `root`, lies in `root`'s coordinates (in points).
inline QRect areaOf(const QWidget* root, const QWidget* part)
{
    return QRect(part->mapTo(root, QPoint(0, 0)), part->size());
}

// Whether `colour` is drawn anywhere over `part`, a widget inside `root`, in
// `image`, a 2x render of `root`. A part that is not shown is not drawn.
inline bool drawnOver(const QImage& image, const QWidget* root, const QWidget* part, const QColor& colour,
                      int tolerance = 24)
{
    if (!part || !(part == root || part->isVisibleTo(root)))
        return false;
    return drawnIn(image, areaOf(root, part), [&](const QColor& pixel) { return closeTo(pixel, colour, tolerance); });
}
