// The app mixer's warning that the engine cannot route applications: a shield,
// one line of text and a "Settings" button, on a faint yellow rounded
// background. Main thread only.
#pragma once

#include "kit/RoundedBox.h"

class LWPlainButton;

class MixerPermissionNotice : public RoundedBox {
    Q_OBJECT
public:
    explicit MixerPermissionNotice(QWidget* parent = nullptr);
    LWPlainButton* settingsButton() const { return m_settings; }

private:
    LWPlainButton* m_settings;
};
