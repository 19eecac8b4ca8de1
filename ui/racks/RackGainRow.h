// One gain stage of a rack: caption, slider (kMinimum to kMaximum dB) and
// readout. While the user drags, the row shows its own value and sends
// nothing; when the drag ends it reports once, rounded to 0.1 dB (halves away
// from zero), and shows the engine's value again until a new one arrives.
// Main thread only.
#pragma once

#include "kit/LWDragValue.h"

#include <QWidget>

#include <functional>

class LWSlider;
class LWText;

class RackGainRow : public QWidget {
    Q_OBJECT
public:
    RackGainRow(QString label, double value, std::function<void(double)> onChange, QWidget* parent = nullptr);

    // The engine's current gain of this stage; ignored on screen while dragging.
    void setValue(double value);

    double value() const { return m_gain.value; }
    double dragValue() const { return m_gain.dragValue; }
    bool hasLocalValue() const { return m_gain.hasLocalValue; }
    double shownValue() const { return m_gain.shown(); }
    QString readoutText() const;

    static constexpr double kMinimum = -60;
    static constexpr double kMaximum = 24;
    // `db` to the nearest 0.1, a value exactly halfway going away from zero.
    static double roundedToTenth(double db);
    // The readout's text for a gain.
    static QString formatGain(double db);

private:
    void write(double db);
    void endEdit();
    void showCurrent();

    LWDragValue m_gain;
    std::function<void(double)> m_onChange;
    LWSlider* m_slider;
    LWText* m_readout;
};
