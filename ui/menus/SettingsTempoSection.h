// The settings menu's host-tempo section: a slider and its readout. The slider
// changes only the section's value; letting go of it sends that tempo to the
// engine. Main thread only.
#pragma once

#include <QCoroTask>
#include <QWidget>

class ApiClient;
class LWSlider;
class LWText;

class SettingsTempoSection : public QWidget {
    Q_OBJECT
public:
    SettingsTempoSection(ApiClient& client, double bpm, QWidget* parent = nullptr);

    double bpm() const { return m_bpm; }
    // Shows a tempo without sending it.
    void setBpm(double bpm);

    // "<whole-number part> BPM" for a tempo.
    static QString readoutText(double bpm);

private:
    QCoro::Task<> sendTempo(double bpm);

    ApiClient& m_api;
    double m_bpm;
    LWSlider* m_slider = nullptr;
    LWText* m_readout = nullptr;
};
