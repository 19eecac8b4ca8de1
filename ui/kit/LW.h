// The panel's palette: constant colours, created once at start-up and
// shared by every view (never built per redraw). Main thread or any thread:
// the values never change.
#pragma once

#include <QColor>

namespace LW {
inline const QColor bgDeep = QColor::fromRgbF(0, 0, 0, 1);
inline const QColor bgRow = QColor::fromRgbF(0.012f, 0.012f, 0.012f, 1);
inline const QColor border = QColor::fromRgbF(1, 1, 1, 0.1f);
inline const QColor copper = QColor::fromRgbF(0.8f, 0.533f, 0.4f, 1);
inline const QColor copperBright = QColor::fromRgbF(0.88f, 0.64f, 0.51f, 1);
inline const QColor textPrimary = QColor::fromRgbF(1, 1, 1, 1);
inline const QColor textSecondary = QColor::fromRgbF(0.61f, 0.64f, 0.69f, 1);
inline const QColor textTertiary = QColor::fromRgbF(0.42f, 0.45f, 0.5f, 1);
inline const QColor meterBg = QColor::fromRgbF(0, 0, 0, 0.4f);
inline const QColor meterGreen = QColor::fromRgbF(0.24f, 0.84f, 0.44f, 1);
inline const QColor meterYellow = QColor::fromRgbF(0.96f, 0.73f, 0.29f, 1);
inline const QColor meterRed = QColor::fromRgbF(0.94f, 0.33f, 0.32f, 1);
inline const QColor recRed = QColor::fromRgbF(0.91f, 0.27f, 0.27f, 1);
inline const QColor recActive = QColor::fromRgbF(1.0f, 0.32f, 0.32f, 1);

// A palette colour at another strength, for the places that ask for one.
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
}  // namespace LW
