// The per-application mixer: a header with mute-all, a notice while the engine
// cannot route applications, and one AppMixerRow per running application.
// While it is on screen it refreshes the application list every 2 s and sends
// the engine's saved, unattached routes (pid 0) again for applications that
// have started since; nothing runs while it is off screen.
// With a heading it fills its container (embedded); without, it is 330 wide.
// Main thread only.
#pragma once

#include "engine/RunningApp.h"

#include "kit/LWSurface.h"
#include <QCoroTask>

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ApiClient;
class AppMixerRow;
class LWPlainButton;
class LWSymbol;
class LWText;
class MixerPermissionNotice;
class QScrollArea;
template<class Row> class LWKeyedRows;

class AppMixerMenu : public LWSurface {
    Q_OBJECT
public:
    // heading: replaces the title "App Mixer" and selects the embedded layout
    // (the menu takes ownership); null for the standalone layout.
    AppMixerMenu(ApiClient& client, QWidget* heading, QList<RunningApp> apps, bool allMuted, QWidget* parent = nullptr);
    ~AppMixerMenu() override;

    const QList<RunningApp>& apps() const { return m_apps; }
    bool allMuted() const { return m_allMuted; }
    bool isEmbedded() const { return m_embedded; }
    // Whether the re-attach loop is running (between show and hide).
    bool isRefreshing() const { return m_running; }

    // Where each pass takes the application list (the running apps by default),
    // and the pause between passes (2 s by default).
    void setAppSource(std::function<QList<RunningApp>()> source);
    void setPassInterval(std::chrono::milliseconds interval);

    static constexpr int kStandaloneWidth = 330;
    static constexpr int kListMaxHeight = 430;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setApps(QList<RunningApp> apps);
    void refreshNotice();
    void refreshMuteAll();
    void clientMutedChanged();
    void fitList();
    QCoro::Task<> reattachLoop(std::uint64_t generation);

    ApiClient& m_api;
    const bool m_embedded;
    const QList<RunningApp> m_initialApps;
    const bool m_initialAllMuted;
    QList<RunningApp> m_apps;
    bool m_allMuted;
    bool m_seenClientMuted = false;
    std::function<QList<RunningApp>()> m_source;
    std::chrono::milliseconds m_passInterval{2000};
    std::uint64_t m_generation = 0;
    bool m_running = false;

    LWPlainButton* m_muteAll = nullptr;
    LWText* m_muteAllText = nullptr;
    LWSymbol* m_muteAllSymbol = nullptr;
    MixerPermissionNotice* m_notice = nullptr;
    LWText* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    std::unique_ptr<LWKeyedRows<AppMixerRow>> m_rows;
};
