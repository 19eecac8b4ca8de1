// The panel's bottom line: "Connecting..." until the engine's status is known;
// then the engine dot (green with a glow while running, yellow without), the
// status text, and on the Effects tab the output-device picker (when the
// engine listed its devices), on the Mixer tab "v" and the engine's version.
// Follows the client's status and devices. Main thread only.
#pragma once

#include "panel/MainTab.h"

#include "kit/LWSurface.h"
#include <QCoroTask>

#include <QWidget>

class ApiClient;
class DevicePicker;
class LWText;
class QHBoxLayout;
class StatusDot;

class StatusBar : public LWSurface {
    Q_OBJECT
public:
    StatusBar(ApiClient& client, MainTab tab, QWidget* parent = nullptr);

    void setTab(MainTab tab);
    MainTab tab() const { return m_tab; }

private:
    void refresh();
    QCoro::Task<> selectOutputDevice(QString uid);

    ApiClient& m_api;
    MainTab m_tab;
    QHBoxLayout* m_row = nullptr;
    LWText* m_connecting = nullptr;
    StatusDot* m_dot = nullptr;
    LWText* m_status = nullptr;
    DevicePicker* m_picker = nullptr;
    LWText* m_version = nullptr;
};
