// One entry of a list of choices (the device picker's and every other list
// pop-up of the panel): the title, in the accent colour with a check mark when
// it is the selected one. The whole rectangle takes the click. Main thread only.
#pragma once

#include "kit/LWPlainButton.h"

#include <functional>

class LWSymbol;
class LWText;

class DeviceMenuItem : public LWPlainButton {
    Q_OBJECT
public:
    DeviceMenuItem(QString title, bool isSelected, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const;
    bool isSelected() const { return m_isSelected; }
    // Present only on the selected entry.
    bool hasCheckmark() const;

private:
    bool m_isSelected;
    LWText* m_title = nullptr;
    LWSymbol* m_check = nullptr;
};
