// One application in the audio-sources menu: icon, name and a check mark when
// its process id is in the engine's tapped set. The whole row takes the click.
// Main thread only.
#pragma once

#include "engine/RunningApp.h"
#include "kit/LWPlainButton.h"

class AppIconView;
class LWSymbol;
class LWText;

class AudioSourceRow : public LWPlainButton {
    Q_OBJECT
public:
    explicit AudioSourceRow(const RunningApp& app, QWidget* parent = nullptr);
    void setApp(const RunningApp& app);
    void setMarked(bool marked);

    std::int64_t pid() const { return m_pid; }
    bool isMarked() const;

private:
    std::int64_t m_pid = 0;
    AppIconView* m_icon;
    LWText* m_name;
    LWSymbol* m_check;
};
