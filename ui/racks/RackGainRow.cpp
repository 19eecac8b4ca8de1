#include "racks/RackGainRow.h"

#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"
#include "kit/LWReadoutText.h"
#include "kit/LWSlider.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"

#include <QSignalBlocker>

#include <algorithm>

#include <cmath>

namespace {
// The slider works in thousandths of a dB: continuous for any hand.
constexpr int kUnitsPerDb = 1000;
}  // namespace

RackGainRow::RackGainRow(QString label, double value, std::function<void(double)> onChange, QWidget* parent)
    : QWidget(parent), m_gain{value}, m_onChange(std::move(onChange))
{
    auto* stack = lwHStack(this, 7);
    auto* caption =
        new LWText(std::move(label), lwSystemFont(8, QFont::Normal, LWFontDesign::Monospaced), LW::textSecondary);
    caption->setFixedWidth(18);
    caption->setElideMode(Qt::ElideNone);
    m_slider = new LWSlider(10, this);
    lwSetAccessibleCaption(m_slider, caption);
    m_slider->setObjectName(QStringLiteral("gainSlider"));
    m_slider->setRange(int(kMinimum) * kUnitsPerDb, int(kMaximum) * kUnitsPerDb);
    // Dragged, the slider has no step; the keys move it half a decibel.
    m_slider->setSingleStep(kUnitsPerDb / 2);
    m_readout = lwReadout(8, LW::textSecondary, 44);
    stack->addWidget(caption, 0, Qt::AlignVCenter);
    stack->addWidget(m_slider, 1, Qt::AlignVCenter);
    stack->addWidget(m_readout, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_slider, &LWSlider::valueWritten, this, [this](int units) { write(double(units) / kUnitsPerDb); });
    connect(m_slider, &LWSlider::editEnded, this, &RackGainRow::endEdit);
    showCurrent();
}

void RackGainRow::setValue(double value)
{
    m_gain.value = value;
    if (!m_gain.hasLocalValue)
        showCurrent();
}

QString RackGainRow::readoutText() const
{
    return m_readout->text();
}

double RackGainRow::roundedToTenth(double db)
{
    return std::round(db * 10.0) / 10.0;  // std::round: halves away from zero
}

QString RackGainRow::formatGain(double db)
{
    return lwFormatted("%.1f dB", db);
}

void RackGainRow::write(double db)
{
    m_gain.write(db);
    m_readout->setText(formatGain(db));
}

void RackGainRow::endEdit()
{
    const double reported = roundedToTenth(m_gain.end());
    showCurrent();
    if (m_onChange)
        m_onChange(reported);
}

void RackGainRow::showCurrent()
{
    const double v = shownValue();
    m_readout->setText(formatGain(v));
    // The knob stops at the ends of the track for values outside the range;
    // a value that is not a number parks it at 0 dB.
    const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, kMinimum, kMaximum);
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(int(std::lround(clamped * kUnitsPerDb)));
}
