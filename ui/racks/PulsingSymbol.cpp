/*
 * Pulses a symbol's opacity on a 70 ms timer that runs only between showEvent and hideEvent, so a
 * hidden gear does no work.
 */
#include "racks/PulsingSymbol.h"

#include "kit/LW.h"

#include <cmath>

PulsingSymbol::PulsingSymbol(const QString& name, qreal size, QColor color, QWidget* parent)
    : LWSymbol(name, size, color, parent), m_base(color)
{
    m_timer.setInterval(70);
    connect(&m_timer, &QTimer::timeout, this, &PulsingSymbol::step);
}

void PulsingSymbol::showEvent(QShowEvent*)
{
    m_timer.start();
}

void PulsingSymbol::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void PulsingSymbol::step()
{
    m_phase = std::fmod(m_phase + 0.07, 1.0);
    // The cosine turns the phase into 0..1, so opacity runs from 1.0 at phase 0 down to 0.45 at
    // phase 0.5 and back, about once a second.
    setColor(LW::withOpacity(m_base, 0.45 + 0.55 * (0.5 + 0.5 * std::cos(m_phase * 2 * M_PI))));
}
