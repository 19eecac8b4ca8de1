// The row of controls on the Effects page: microphone monitoring (with its gain
// while monitoring), recording, the retrospective dump, presets and audio
// sources. It shows the client's published status and changes engine state
// only through the client's operations, one task per press; the decisions
// (monitor on or off, record start or stop) read the status when the press
// happens. Its own state is whether each of its two popovers is open.
// Main thread only.
#pragma once

#include "kit/LWPopover.h"
#include "kit/LWPopoverBinding.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ApiClient;
class MonitorGainControl;
class QHBoxLayout;
class ToolbarButton;
class ToolbarToggle;

class EffectsToolbar : public QWidget {
    Q_OBJECT
public:
    explicit EffectsToolbar(ApiClient& client, QWidget* parent = nullptr);
    ~EffectsToolbar() override;

    bool showPresets() const { return m_presetsPopup->isShown(); }
    bool showSources() const { return m_sourcesPopup->isShown(); }
    void setShowPresets(bool show);
    void setShowSources(bool show);

    // The row's natural size; it asks for no minimum width (see placeRow).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeRow();
    QCoro::Task<> toggleMonitor();
    QCoro::Task<> sendMonitorGain(double db);
    QCoro::Task<> toggleRecording();
    QCoro::Task<> dumpRetrospective();

    ApiClient& m_api;

    QWidget* m_rowHost = nullptr;
    QHBoxLayout* m_row = nullptr;
    ToolbarToggle* m_monitor = nullptr;
    MonitorGainControl* m_gain = nullptr;
    ToolbarButton* m_record = nullptr;
    ToolbarButton* m_retro = nullptr;
    ToolbarButton* m_presets = nullptr;
    ToolbarButton* m_sources = nullptr;
    LWPopoverBinding* m_presetsPopup = nullptr;
    LWPopoverBinding* m_sourcesPopup = nullptr;
};
