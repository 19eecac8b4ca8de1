// One gain stage of a rack: caption, slider (-60 to 24 dB) and readout. While
// the user drags, the row shows its own value and sends nothing; when the drag
// ends it reports once, rounded to 0.1 dB (halves away from zero), and shows
// the engine's value again until a new one arrives. Main thread only.
#pragma once

#include <QWidget>

#include <functional>

class GainSlider;
class LWText;

class RackGainRow : public QWidget {
    Q_OBJECT
public:
    RackGainRow(QString label, double value, std::function<void(double)> onChange, QWidget* parent = nullptr);

    // The engine's current gain of this stage; ignored on screen while dragging.
    void setValue(double value);
    void setOnChange(std::function<void(double)> onChange) { m_onChange = std::move(onChange); }

    double value() const { return m_value; }
    double dragValue() const { return m_dragValue; }
    bool hasLocalValue() const { return m_hasLocalValue; }
    double shownValue() const { return m_hasLocalValue ? m_dragValue : m_value; }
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

    double m_value;
    std::function<void(double)> m_onChange;
    double m_dragValue = 0;
    bool m_hasLocalValue = false;
    GainSlider* m_slider;
    LWText* m_readout;
};
