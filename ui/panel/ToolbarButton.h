// A button of the effects toolbar: symbol and caption (an LWAction) in a plain
// button; the symbol in the recording red when destructive, the whole action
// highlighted when active. The caption is also the accessible name.
// Holds no state of its own: its owner passes new values through the setters.
// Main thread only.
#pragma once

#include "kit/LWPlainButton.h"

#include <functional>

class LWAction;

class ToolbarButton : public LWPlainButton {
    Q_OBJECT
public:
    ToolbarButton(QString icon, QString label, bool isDestructive, bool isActive, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setSymbol(const QString& icon);
    void setLabel(const QString& label);
    void setDestructive(bool isDestructive);
    void setActive(bool isActive);

    QString symbol() const { return m_icon; }
    QString labelText() const { return m_label; }
    bool isDestructive() const { return m_isDestructive; }
    bool isActive() const { return m_isActive; }

private:
    QString m_icon;
    QString m_label;
    bool m_isDestructive;
    bool m_isActive;
    std::function<void()> m_action;
    LWAction* m_view;
};
