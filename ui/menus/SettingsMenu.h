// The settings popover: host tempo (sent when the slider is let go), the
// ordered list of preferred output devices, the virtual-microphone section and
// a plug-in rescan. Every setting lives in the engine; the menu keeps only the
// tempo slider's value. Each time it is shown it reads the engine's tempo once
// and re-reads the priority list. Main thread only.
#pragma once

#include "kit/LWSurface.h"
#include <QCoroTask>

#include <QWidget>

class ApiClient;
class SettingsTempoSection;

class SettingsMenu : public LWSurface {
    Q_OBJECT
public:
    SettingsMenu(ApiClient& client, double bpm, QWidget* parent = nullptr);
    ~SettingsMenu() override;

    double bpm() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> readOnShow();

    ApiClient& m_api;
    SettingsTempoSection* m_tempo = nullptr;
};
