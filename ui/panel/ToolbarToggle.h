// A toggle of the effects toolbar: symbol and caption in the kit's action
// button, highlighted when on. Disabled, it is drawn at opacity 0.4 and
// ignores presses (its action never runs). Holds no state of its own: its
// owner passes new values through the setters. Main thread only.
#pragma once

#include "kit/LWActionButton.h"

class ToolbarToggle : public LWActionButton {
    Q_OBJECT
public:
    static constexpr qreal kDisabledOpacity = 0.4;

    ToolbarToggle(QString icon, QString label, bool isOn, bool disabled, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setOn(bool isOn);
    bool isOn() const { return isActive(); }
    bool isDisabled() const { return testAttribute(Qt::WA_ForceDisabled); }
};
