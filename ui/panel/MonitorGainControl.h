// The microphone monitor's gain: speaker symbol, a slider over -60...+24 dB in
// 0.5 dB steps and a signed readout ("%+.1f"), on a rounded row background.
// Nothing reaches the caller while the knob moves: the slider and readout
// follow a local drag value, and onChange gets that value once, when the mouse
// button is let go. Keyboard and wheel do not move it (each would be one
// engine request per step). Main thread only.
#pragma once

#include "kit/LWDragValue.h"
#include "kit/RoundedBox.h"

#include <functional>

class LWSymbol;
class LWText;
class LWSlider;

class MonitorGainControl : public RoundedBox {
    Q_OBJECT
public:
    static constexpr double kMinDb = -60;
    static constexpr double kMaxDb = 24;
    static constexpr double kStepDb = 0.5;

    MonitorGainControl(double value, std::function<void(double)> onChange, QWidget* parent = nullptr);

    // The gain the engine last reported; shown whenever no drag is in progress.
    void setValue(double value);
    double value() const { return m_gain.value; }
    double dragValue() const { return m_gain.dragValue; }
    bool hasLocalValue() const { return m_gain.hasLocalValue; }
    double shownValue() const { return m_gain.shown(); }

    // "%+.1f": the sign is always written, one decimal, no unit.
    static QString readoutText(double db);
    // The slider's step nearest to db, kept inside the range.
    static double snapped(double db);

    // The slider's width, whatever the row's: a shorter slider would make a
    // small drag a large change of gain.
    static constexpr int kSliderWidth = 90;
    // Tighter insets and gaps, for a row that has no room left.
    void setCompact(bool compact);

private:
    void showCurrent();
    void endEdit();

    LWDragValue m_gain;
    std::function<void(double)> m_onChange;

    LWSymbol* m_icon = nullptr;
    LWSlider* m_slider = nullptr;
    LWText* m_readout = nullptr;
};
