// The whole content of the floating panel: the top bar, the shown tab (the
// application mixer, or the Effects page under the permission banner when it
// is due) and the status bar, on the panel's black background, in the dark
// scheme, at least kMinimumSize (the panel lets the height give way on a
// screen shorter than that). The view observes the engine client and redraws
// from what it publishes; it changes engine state only through its operations.
//
// Tabs: created without a tab, the view opens on the remembered tab and, on
// every real change, remembers the new one and posts MainTab::changed on the
// default notification centre. Created with a tab (the screenshot renderer),
// it starts there and never stores or announces. Either way it follows the
// MainTab::select notification for as long as it exists.
// Main thread only.
#pragma once

#include "engine/EngineRecords.h"
#include "panel/MainTab.h"

#include "kit/LWSurface.h"
#include <QPointer>

#include <QWidget>

#include <cstdint>
#include <optional>

class ApiClient;
class EffectsPage;
class PermissionBanner;
class StatusBar;
class TabHeading;
class TopBar;
class QVBoxLayout;

class MixerView : public LWSurface {
    Q_OBJECT
public:
    // The panel's and the screenshot renderer's initialiser: the client is the
    // process's shared one (created, and polling, on first use).
    explicit MixerView(std::optional<MainTab> initialTab = std::nullopt, QWidget* parent = nullptr);
    // The same with a given client (tests, benchmarks).
    MixerView(ApiClient& client, std::optional<MainTab> initialTab, QWidget* parent = nullptr);
    ~MixerView() override;

    static constexpr QSize kMinimumSize{340, 480};

    ApiClient& api() const { return m_api; }
    MainTab tab() const { return m_tab; }
    bool remembersTab() const { return m_remembersTab; }

    // The banner is due on the Effects tab while the engine is reachable and
    // either its status is unknown or it is not running.
    static bool permissionBannerDue(bool isConnected, const std::optional<EngineStatus>& status);

private:
    void select(MainTab tab);
    void buildTabContent();
    void refreshBanner();

    ApiClient& m_api;
    MainTab m_tab;
    const bool m_remembersTab;
    std::uint64_t m_selectObserver = 0;

    QVBoxLayout* m_stack = nullptr;
    TopBar* m_topBar = nullptr;
    StatusBar* m_statusBar = nullptr;
    QPointer<QWidget> m_content;
    QPointer<PermissionBanner> m_banner;
    QPointer<EffectsPage> m_effects;
    QPointer<QWidget> m_mixer;
    QPointer<TabHeading> m_heading;
};
