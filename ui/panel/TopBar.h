// The panel's top bar: the title, the connection dot (with "Offline" while the
// engine is unreachable), the settings gear with its popover, and the
// recording badge while the engine records. It follows the client's
// connection flag and status. Its own state is whether the settings popover
// is open. Main thread only.
#pragma once

#include "kit/LWPopover.h"
#include "kit/LWPopoverBinding.h"

#include <QPointer>
#include <QWidget>

class ApiClient;
class LWPlainButton;
class LWSymbol;
class LWText;
class RecordingBadge;
class StatusDot;

class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(ApiClient& client, QWidget* parent = nullptr);
    ~TopBar() override;

    bool showSettings() const { return m_settingsPopup->isShown(); }

private:
    void refresh();

    ApiClient& m_api;
    LWText* m_title = nullptr;
    StatusDot* m_dot = nullptr;
    LWText* m_offline = nullptr;
    LWSymbol* m_gear = nullptr;
    LWPlainButton* m_settings = nullptr;
    RecordingBadge* m_badge = nullptr;
    LWPopoverBinding* m_settingsPopup = nullptr;
};
