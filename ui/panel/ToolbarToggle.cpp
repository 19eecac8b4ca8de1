/*
 * Uses LWActionButton's active state as the toggle's on state, and sets the accessible toggle
 * state from the same value at construction and in setOn.
 */
#include "panel/ToolbarToggle.h"

#include "kit/LWAccessible.h"

ToolbarToggle::ToolbarToggle(QString icon, QString label, bool isOn, bool disabled, std::function<void()> action,
                             QWidget* parent)
    : LWActionButton(std::move(icon), std::move(label), isOn, std::nullopt, std::move(action), parent)
{
    setDisabledOpacity(kDisabledOpacity);
    setDisabled(disabled);
    lwSetAccessibleToggle(this, isOn);
}

void ToolbarToggle::setOn(bool isOn)
{
    setActive(isOn);
    lwSetAccessibleToggle(this, isOn);
}
