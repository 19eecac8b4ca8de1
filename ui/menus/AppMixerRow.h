// One running application's line in the app mixer: output device (or the
// output priority), volume, mute and the application's own effect chain. It
// keeps no copy of the route: everything shown is read from the client's
// published routes, devices and output priority, and every change is a
// request after which the client re-reads the routes. Its own state (the
// picker popover, the add-effect notice) lives as long as the row.
// Main thread only.
#pragma once

#include "engine/EngineRecords.h"
#include "engine/RunningApp.h"
#include "kit/LWChoiceList.h"
#include "kit/LWPopover.h"
#include "kit/LWPopoverBinding.h"
#include "kit/RoundedBox.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ApiClient;
class AppIconView;
class LWSlider;
class LWChoiceMenu;
class LWMiniMeter;
class LWPlainButton;
class LWSymbol;
class LWText;
class WrappingText;
class QVBoxLayout;

class AppMixerRow : public RoundedBox {
    Q_OBJECT
public:
    AppMixerRow(ApiClient& client, RunningApp app, QWidget* parent = nullptr);
    ~AppMixerRow() override;

    // The parent hands in the app's latest record for the same pid.
    void setApp(RunningApp app);
    const RunningApp& app() const { return m_app; }

    // The engine's route for this app's bundle id (a saved, unattached one counts).
    std::optional<AppRouteInfo> route() const;
    // The output menu's label: device name, "Priority", "Default" or "Output".
    QString outputName() const;

    // Sends a route update, or a removal when the merged route would be the
    // default one (follow priority, full volume, unmuted, no plug-ins).
    void set(std::optional<QString> output, std::optional<double> volume, std::optional<bool> muted);
    // Runs the add-effect sequence and shows its message as the notice.
    void addEffect(AvailablePlugin plugin);

    bool showEffectPicker() const { return m_pickerPopup->isShown(); }
    std::optional<QString> notice() const { return m_notice; }

    // Whether merged values make a removal rather than an update.
    static bool isRemoval(const QString& output, double volume, bool muted, const std::optional<AppRouteInfo>& route);
    // The readout: whole-number part of volume x 100, then "%".
    static QString percentText(double volume);

    // The chain's plug-in names as the chips show them, in chain order.
    QStringList chipNames() const { return m_chipNames; }

    static constexpr int kVolumeSteps = 10000;

private:
    void refresh();
    // The route inside the client's list, valid until the list is next assigned.
    const AppRouteInfo* routeInClient() const;
    QString outputNameOf(const AppRouteInfo* route) const;
    void rebuildChips(const QStringList& plugins);
    QList<LWChoice> outputChoices();
    void openPicker();
    void setNotice(std::optional<QString> notice);
    QCoro::Task<> runAddEffect(AvailablePlugin plugin);

    ApiClient& m_api;
    RunningApp m_app;
    std::optional<QString> m_notice;

    AppIconView* m_icon = nullptr;
    LWText* m_name = nullptr;
    LWPlainButton* m_outputButton = nullptr;
    LWText* m_outputLabel = nullptr;
    LWChoiceMenu* m_outputMenu = nullptr;
    LWPlainButton* m_muteButton = nullptr;
    LWSymbol* m_muteSymbol = nullptr;
    LWSlider* m_slider = nullptr;
    LWText* m_readout = nullptr;
    LWMiniMeter* m_meter = nullptr;
    QVBoxLayout* m_chips = nullptr;
    QStringList m_chipNames;
    bool m_hasChips = false;
    std::optional<double> m_shownVolume;  // what the readout shows
    std::optional<bool> m_shownMuted;  // what the mute button's name says
    LWPlainButton* m_addButton = nullptr;
    WrappingText* m_noticeLabel = nullptr;
    LWPopoverBinding* m_pickerPopup = nullptr;
};
