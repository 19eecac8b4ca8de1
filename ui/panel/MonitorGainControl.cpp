/*
 * Builds the gain row and converts between decibels and whole slider steps of kStepDb. Slider
 * moves change only the drag value and the readout; when the edit ends, the drag value is closed,
 * the row is redrawn from the shown value, and the reported value goes to onChange.
 */
#include "panel/MonitorGainControl.h"

#include "kit/LW.h"
#include "kit/LWReadoutText.h"
#include "kit/LWSlider.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

#include <QBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {
// The slider works in whole steps of 0.5 dB.
int toSteps(double db)
{
    // Snapping first keeps the step inside the range, so -60 maps to -120 and +24 to 48, the
    // slider's two ends.
    return int(std::lround(MonitorGainControl::snapped(db) / MonitorGainControl::kStepDb));
}
double fromSteps(int steps)
{
    return steps * MonitorGainControl::kStepDb;
}
}  // namespace

MonitorGainControl::MonitorGainControl(double value, std::function<void(double)> onChange, QWidget* parent)
    : RoundedBox(LW::bgRow, 6, LW::border, 0.5, parent), m_gain{value}, m_onChange(std::move(onChange))
{
    auto* stack = lwHStack(this, 6, QMargins(10, 5, 10, 5));
    m_icon = new LWSymbol(QStringLiteral("speaker.wave.2.fill"), 9, LW::copperBright);

    m_slider = new LWSlider(10);
    m_slider->setObjectName(QStringLiteral("gainSlider"));
    // The range is -120 to 48 in steps, so each slider unit is half a decibel.
    m_slider->setRange(toSteps(kMinDb), toSteps(kMaxDb));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(kSliderWidth);
    m_slider->setAccessibleName(tr("Monitor gain"));

    m_readout = lwReadout(9, LW::textSecondary, 36);
    m_readout->setObjectName(QStringLiteral("gainReadout"));

    stack->addWidget(m_icon, 0, Qt::AlignVCenter);
    stack->addWidget(m_slider, 0, Qt::AlignVCenter);
    stack->addWidget(m_readout, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_slider, &LWSlider::valueWritten, this, [this](int steps) {
        m_gain.write(fromSteps(steps));
        // The readout follows the drag value while the engine's value stays untouched until the
        // edit ends.
        m_readout->setText(readoutText(m_gain.dragValue));
    });
    connect(m_slider, &LWSlider::editEnded, this, &MonitorGainControl::endEdit);
    showCurrent();
}

void MonitorGainControl::setValue(double value)
{
    m_gain.value = value;
    showCurrent();
}

void MonitorGainControl::setCompact(bool compact)
{
    auto* stack = static_cast<QBoxLayout*>(layout());
    const QMargins margins = compact ? QMargins(4, 5, 4, 5) : QMargins(10, 5, 10, 5);
    // Nothing is changed when the margins already match, so repeated calls cause no relayout.
    if (stack->contentsMargins() == margins)
        return;
    stack->setContentsMargins(margins);
    stack->setSpacing(compact ? 3 : 6);
    // The new margins and spacing change the size hint, so the parent layout must be told.
    updateGeometry();
}

QString MonitorGainControl::readoutText(double db)
{
    return lwFormatted("%+.1f", db);
}

double MonitorGainControl::snapped(double db)
{
    if (std::isnan(db))
        return 0;
    // The value is rounded to the nearest half step and then clamped: 3.26 becomes 3.5, and 30
    // becomes 24.
    return std::clamp(std::round(db / kStepDb) * kStepDb, kMinDb, kMaxDb);
}

void MonitorGainControl::showCurrent()
{
    const double shown = shownValue();
    {
        // All slider signals are blocked while it is set, so this programmatic move reaches no
        // listener.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(toSteps(shown));
    }
    m_readout->setText(readoutText(shown));
}

void MonitorGainControl::endEdit()
{
    const double reported = m_gain.end();
    // The row is redrawn before the callback, so a setValue made inside the callback is painted
    // last.
    showCurrent();
    if (m_onChange)
        m_onChange(reported);
}
