// The root view against the in-process engine: the connection states as the
// top bar, the banner and the status bar show them; the rack cards; what the
// tab changes swap.
#include "RootViewTesting.h"

#include "panel/EffectsPage.h"
#include "panel/EffectsToolbar.h"
#include "panel/MixerView.h"
#include "panel/PermissionBanner.h"
#include "racks/RackCard.h"
#include "panel/RecordingBadge.h"
#include "panel/StatusBar.h"
#include "kit/StatusDot.h"
#include "panel/TabHeading.h"
#include "panel/TopBar.h"
#include "menus/DevicePicker.h"
#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "panel/NotificationCenter.h"

#include <QLabel>

namespace {

class MixerViewTest : public RootViewTest {};

// What one connection state looks like across the view.
struct Look {
    QColor topDot;
    QString topHelp;
    QString topAccessible;
    bool offline;
    bool banner;
    QString bannerText;
    bool connecting;     // the status bar says "Connecting..." and nothing else
    QColor engineDot;    // when not connecting
    bool engineGlow;
};

void expectLook(MixerView& view, const Look& look)
{
    TopBar* top = view.topBar();
    EXPECT_EQ(top->connectionDot()->color(), look.topDot);
    EXPECT_EQ(top->connectionDot()->toolTip(), look.topHelp);
    EXPECT_EQ(top->connectionDot()->accessibleName(), look.topAccessible);
    EXPECT_EQ(!top->offlineText()->isHidden(), look.offline);

    ASSERT_NE(view.permissionBanner(), nullptr);
    EXPECT_EQ(!view.permissionBanner()->isHidden(), look.banner);
    if (look.banner)
        EXPECT_EQ(view.permissionBanner()->message(), look.bannerText);

    StatusBar* bar = view.statusBar();
    EXPECT_EQ(!bar->connectingText()->isHidden(), look.connecting);
    EXPECT_EQ(!bar->engineDot()->isHidden(), !look.connecting);
    EXPECT_EQ(!bar->statusText()->isHidden(), !look.connecting);
    EXPECT_EQ(bar->devicePicker() != nullptr, !look.connecting);
    if (!look.connecting) {
        EXPECT_EQ(bar->engineDot()->color(), look.engineDot);
        EXPECT_EQ(bar->engineDot()->hasGlow(), look.engineGlow);
    }
}

TEST_F(MixerViewTest, NeverConnectedIsOfflineWithoutBannerAndConnecting)
{
    readAll();  // everything but a status...
    engine.answer("/status", 503, "down");
    readStatus();  // ...which fails
    MixerView view(client, MainTab::effects);
    expectLook(view, {LW::recRed, "The audio engine is not running", "Offline", true, false, {}, true, {}, false});
    EXPECT_TRUE(view.topBar()->recordingBadge()->isHidden());
}

TEST_F(MixerViewTest, ConnectedAndRunning)
{
    readAll();
    MixerView view(client, MainTab::effects);
    expectLook(view, {LW::meterGreen, "Connected to the audio engine", "Connected", false, false, {}, false,
                      LW::meterGreen, true});
    EXPECT_EQ(view.statusBar()->statusText()->text(), "Running");
    EXPECT_EQ(view.statusBar()->engineDot()->glowColor(), LW::withOpacity(LW::meterGreen, 0.5));
}

TEST_F(MixerViewTest, ConnectedButNotRunningShowsTheBannerWithTheEngineText)
{
    editEngine([](DemoEngine& e) {
        e.running = false;
        e.statusText = "Microphone access denied";
    });
    readAll();
    MixerView view(client, MainTab::effects);
    expectLook(view, {LW::meterGreen, "Connected to the audio engine", "Connected", false, true,
                      "Microphone access denied", false, LW::meterYellow, false});

    // The message follows the engine's text.
    editEngine([](DemoEngine& e) { e.statusText = "Waiting for <b>permission</b>"; });
    readStatus();
    EXPECT_EQ(view.permissionBanner()->message(), "Waiting for <b>permission</b>");
    EXPECT_EQ(view.permissionBanner()->messageLabel()->textFormat(), Qt::PlainText);
}

TEST_F(MixerViewTest, ConnectedWithTheStatusJustGoneShowsEngineNotRunning)
{
    readAll();
    MixerView view(client, MainTab::effects);
    // A failed status read empties the status first and clears the connection
    // flag after; in between the view shows the fourth state.
    bool seen = false;
    QObject guard;
    QObject::connect(&client, &ApiClient::statusChanged, &guard, [&] {
        if (!client.isConnected() || client.status())
            return;
        seen = true;
        expectLook(view, {LW::meterGreen, "Connected to the audio engine", "Connected", false, true,
                          "Engine not running", true, {}, false});
    });
    engine.answer("/status", 500, "{");
    readStatus();
    EXPECT_TRUE(seen);
    // Then offline: the banner goes.
    expectLook(view, {LW::recRed, "The audio engine is not running", "Offline", true, false, {}, true, {}, false});
}

TEST_F(MixerViewTest, OpenSettingsAsksTheEngineAndReadsNothing)
{
    editEngine([](DemoEngine& e) { e.running = false; });
    readAll();
    MixerView view(client, MainTab::effects);
    present(view);
    engine.clearRequests();
    click(view.permissionBanner()->openSettingsButton());
    ASSERT_TRUE(waitForRequests("/open-permissions"));
    settle();  // a read would follow the answer by now
    EXPECT_EQ(engine.paths(), QList<QString>{"/open-permissions"});
}

TEST_F(MixerViewTest, RecordingBadgeOnlyWhileTheEngineRecords)
{
    readAll();
    MixerView view(client, MainTab::mixer);
    EXPECT_TRUE(view.topBar()->recordingBadge()->isHidden());
    editEngine([](DemoEngine& e) { e.recording = true; });
    readStatus();
    EXPECT_FALSE(view.topBar()->recordingBadge()->isHidden());
    EXPECT_EQ(view.topBar()->recordingBadge()->dot()->color(), LW::recActive);
    EXPECT_TRUE(view.topBar()->recordingBadge()->dot()->hasGlow());
    engine.answer("/status", 503, "down");
    readStatus();
    EXPECT_TRUE(view.topBar()->recordingBadge()->isHidden());
}

TEST_F(MixerViewTest, SettingsGearIsBrightExactlyWhileItsPopoverIsOpen)
{
    readAll();
    MixerView view(client, MainTab::mixer);
    present(view);
    TopBar* top = view.topBar();
    EXPECT_EQ(top->settingsButton()->toolTip(), "Settings");
    EXPECT_EQ(top->settingsButton()->accessibleName(), "Settings");
    EXPECT_EQ(top->settingsSymbol()->color(), LW::textSecondary);
    click(top->settingsButton());
    ASSERT_NE(top->settingsPopover(), nullptr);
    EXPECT_TRUE(top->showSettings());
    EXPECT_EQ(top->settingsSymbol()->color(), LW::copperBright);
    click(top->settingsButton());
    EXPECT_EVENTUALLY_FALSE(top->showSettings());
    EXPECT_EVENTUALLY_TRUE(top->settingsPopover() == nullptr);
    EXPECT_EVENTUALLY_EQ(top->settingsSymbol()->color(), LW::textSecondary);
}

struct RackCase {
    const char* why;
    std::vector<std::string> racks;
    bool system;
    bool mic;
};

TEST_F(MixerViewTest, CardsOnlyForRacksThatExist)
{
    const RackCase cases[] = {
        {"both", {"sys", "mic"}, true, true},
        {"no mic rack", {"sys"}, true, false},
        {"no system rack", {"mic"}, false, true},
        {"neither", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        editEngine([&](DemoEngine& e) {
            std::erase_if(e.racks, [&](const DemoEngine::Rack& r) {
                return std::find(c.racks.begin(), c.racks.end(), r.id) == c.racks.end();
            });
            for (const auto& id : c.racks) {
                if (std::none_of(e.racks.begin(), e.racks.end(), [&](const auto& r) { return r.id == id; }))
                    e.racks.push_back(DemoEngine::Rack{id});
            }
        });
        readAll();
        MixerView view(client, MainTab::effects);
        EffectsPage* page = view.effectsPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->systemCard() != nullptr, c.system);
        EXPECT_EQ(page->micCard() != nullptr, c.mic);
        if (c.system)
            EXPECT_EQ(page->systemCard()->rack().id, "sys");
        if (c.mic)
            EXPECT_EQ(page->micCard()->rack().id, "mic");
        EXPECT_NE(page->toolbar(), nullptr);
        EXPECT_NE(page->heading(), nullptr);
    }
}

TEST_F(MixerViewTest, CardsComeAndGoWithTheirRacksAndKeepTheirWidgetMeanwhile)
{
    readAll();
    MixerView view(client, MainTab::effects);
    RackCard* system = view.effectsPage()->systemCard();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(view.effectsPage()->micCard(), nullptr);

    editEngine([](DemoEngine& e) { std::erase_if(e.racks, [](const auto& r) { return r.id == "mic"; }); });
    readAll();
    EXPECT_EQ(view.effectsPage()->micCard(), nullptr);
    EXPECT_EQ(view.effectsPage()->systemCard(), system);

    editEngine([](DemoEngine& e) { e.racks.push_back(DemoEngine::Rack{"mic"}); });
    readAll();
    EXPECT_NE(view.effectsPage()->micCard(), nullptr);
    EXPECT_EQ(view.effectsPage()->systemCard(), system);
}

struct StatusBarCase {
    const char* why;
    MainTab tab;
    bool devices;
    bool picker;
    bool version;
};

TEST_F(MixerViewTest, StatusBarShowsThePickerOnEffectsAndTheVersionOnMixer)
{
    const StatusBarCase cases[] = {
        {"effects with devices", MainTab::effects, true, true, false},
        {"effects without devices", MainTab::effects, false, false, false},
        {"mixer with devices", MainTab::mixer, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ApiClient fresh(engine.baseURL(), ApiClient::Polling::Off);
        if (c.devices) {
            bool done = false;
            QObject guard;
            QObject::connect(&fresh, &ApiClient::presetsChanged, &guard, [&] { done = true; });
            fresh.refreshAll();
            ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, kEventually));
        } else {
            await(fresh.fetchStatus());
        }
        MixerView view(fresh, c.tab);
        StatusBar* bar = view.statusBar();
        EXPECT_FALSE(bar->engineDot()->isHidden());
        EXPECT_FALSE(bar->statusText()->isHidden());
        EXPECT_EQ(bar->devicePicker() != nullptr, c.picker);
        EXPECT_EQ(!bar->versionText()->isHidden(), c.version);
        EXPECT_EQ(bar->versionText()->text(), "v1.4.2");
        if (c.picker)
            EXPECT_EQ(bar->devicePicker()->current(), fresh.status()->outputDevice);
    }
}

TEST_F(MixerViewTest, ChoosingADeviceAsksTheEngineToSwitch)
{
    readAll();
    MixerView view(client, MainTab::effects);
    DevicePicker* picker = view.statusBar()->devicePicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_FALSE(client.devices()->devices.isEmpty());
    const QString uid = client.devices()->devices.last().uid;
    engine.clearRequests();
    // Through the picker's own callback, as its menu item would.
    picker->setMenuShown(true);
    ASSERT_NE(picker->menu(), nullptr);
    bool chose = false;
    for (auto* button : picker->menu()->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == client.devices()->devices.last().name) {
            button->click();
            chose = true;
            break;
        }
    }
    ASSERT_TRUE(chose);
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_EQ(engine.paths().value(0), "/devices/output");
    EXPECT_EQ(lastBody("/devices/output").value("uid").toString(), uid);
}

TEST_F(MixerViewTest, PressingEffectsOnMixerSwapsContentStatusItemsAndHeadingColours)
{
    readAll();
    MixerView view(client, MainTab::mixer);
    present(view);
    ASSERT_NE(view.appMixer(), nullptr);
    EXPECT_EQ(view.effectsPage(), nullptr);
    EXPECT_EQ(view.statusBar()->devicePicker(), nullptr);
    EXPECT_FALSE(view.statusBar()->versionText()->isHidden());
    TabHeading* heading = view.tabHeading();
    EXPECT_EQ(heading->text(MainTab::mixer)->color(), LW::textPrimary);
    EXPECT_EQ(heading->text(MainTab::effects)->color(), LW::textTertiary);
    EXPECT_TRUE(heading->button(MainTab::mixer)->isChecked());

    click(heading->button(MainTab::effects));
    QCoreApplication::processEvents();  // the old page is deleted once its click handler returned
    EXPECT_EQ(view.tab(), MainTab::effects);
    EXPECT_EQ(view.appMixer(), nullptr);
    ASSERT_NE(view.effectsPage(), nullptr);
    EXPECT_NE(view.statusBar()->devicePicker(), nullptr);
    EXPECT_TRUE(view.statusBar()->versionText()->isHidden());
    heading = view.tabHeading();
    EXPECT_EQ(heading->text(MainTab::mixer)->color(), LW::textTertiary);
    EXPECT_EQ(heading->text(MainTab::effects)->color(), LW::textPrimary);
    EXPECT_TRUE(heading->button(MainTab::effects)->isChecked());
    EXPECT_FALSE(heading->button(MainTab::mixer)->isChecked());
}

TEST_F(MixerViewTest, LeavingTheEffectsTabClosesTheToolbarPopovers)
{
    readAll();
    MixerView view(client, MainTab::effects);
    present(view);
    EffectsToolbar* toolbar = view.effectsPage()->toolbar();
    toolbar->setShowPresets(true);
    QPointer<LWPopover> popover = toolbar->presetsPopover();
    ASSERT_NE(popover, nullptr);

    NotificationCenter::defaultCenter().post(MainTab::select, QString("mixer"));
    EXPECT_EVENTUALLY_TRUE(popover.isNull());
    EXPECT_NE(view.appMixer(), nullptr);
}

TEST_F(MixerViewTest, KeepsUpWithAPollingClientAcrossTabChanges)
{
    ApiClient polling(engine.baseURL(), ApiClient::Polling::Start);
    MixerView view(polling, MainTab::effects);
    present(view);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return view.effectsPage()->micCard() != nullptr; }, kEventually));
    for (MainTab tab : {MainTab::mixer, MainTab::effects, MainTab::mixer, MainTab::effects}) {
        NotificationCenter::defaultCenter().post(MainTab::select, tab.rawValue());
        EXPECT_EVENTUALLY_EQ(view.tab(), tab);
        // A few polls land on this tab before the next change.
        const int polls = engine.count("/meters");
        EXPECT_TRUE(eventually([&] { return engine.count("/meters") >= polls + 3; }));
    }
    EXPECT_EVENTUALLY_TRUE(view.effectsPage()->systemCard() != nullptr);
    EXPECT_EVENTUALLY_FALSE(view.statusBar()->engineDot()->isHidden());
}

TEST_F(MixerViewTest, MinimumSizeAndDarkBackground)
{
    readAll();
    MixerView view(client, MainTab::effects);
    EXPECT_EQ(view.minimumSize(), QSize(340, 480));
    view.resize(view.minimumSize());
    const QImage image = view.grab().toImage();
    // A corner of the panel away from every item is the black background.
    EXPECT_EQ(QColor(image.pixel(2, image.height() / 2)), LW::bgDeep);
}

}  // namespace
