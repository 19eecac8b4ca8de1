// A button of the effects toolbar: symbol and caption in the kit's action
// button; the symbol in the recording red when destructive, the whole action
// highlighted when active. Holds no state of its own: its owner passes new
// values through the setters. Main thread only.
#pragma once

#include "kit/LWActionButton.h"

class ToolbarButton : public LWActionButton {
    Q_OBJECT
public:
    ToolbarButton(QString icon, QString label, bool isDestructive, bool isActive, std::function<void()> action,
                  QWidget* parent = nullptr);

    bool isDestructive() const { return m_isDestructive; }

private:
    bool m_isDestructive;
};
