// The virtual-microphone section of the settings menu: the driver's state as
// the engine reports it, what the virtual microphone is, and a button that
// asks the engine to install or update the driver. Keeps no state of its own;
// redraws from the client's status. Main thread only.
#pragma once

#include "engine/EngineRecords.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ApiClient;
class LWPlainButton;
class LWText;

class VirtualMicSetting : public QWidget {
    Q_OBJECT
public:
    explicit VirtualMicSetting(ApiClient& client, QWidget* parent = nullptr);

    // The state line and the button title derived from a status.
    static QString stateText(const std::optional<EngineStatus>& status);
    static std::optional<QString> buttonTitle(const std::optional<EngineStatus>& status);
    // Whether the state line is drawn in the accent colour.
    static bool isActive(const std::optional<EngineStatus>& status);

private:
    void refresh();
    QCoro::Task<> install();

    ApiClient& m_api;
    LWText* m_state = nullptr;
    LWPlainButton* m_button = nullptr;
    LWText* m_buttonText = nullptr;
};
