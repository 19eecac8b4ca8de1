// A toggle of the effects toolbar: symbol and caption (an LWAction) in a plain
// button, highlighted when on. Disabled, it is drawn at opacity 0.4 and
// ignores presses (its action never runs). The caption is also the accessible
// name. Holds no state of its own: its owner passes new values through the
// setters. Main thread only.
#pragma once

#include "kit/LWPlainButton.h"

#include <functional>

class LWAction;

class ToolbarToggle : public LWPlainButton {
    Q_OBJECT
public:
    static constexpr qreal kDisabledOpacity = 0.4;

    ToolbarToggle(QString icon, QString label, bool isOn, bool disabled, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setOn(bool isOn);
    void setDisabled(bool disabled);

    QString symbol() const { return m_icon; }
    QString labelText() const { return m_label; }
    bool isOn() const { return m_isOn; }
    bool isDisabled() const { return m_disabled; }

private:
    QString m_icon;
    QString m_label;
    bool m_isOn;
    bool m_disabled;
    std::function<void()> m_action;
    LWAction* m_view;
};
