// The root view against the in-process engine: the connection states as the
// top bar, the banner and the status bar show them; the rack cards; what the
// tab changes swap.
#include "RootViewTesting.h"
#include "support/FindChild.h"

#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWMiniMeter.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/StatusDot.h"
#include "menus/DevicePicker.h"
#include "panel/EffectsPage.h"
#include "panel/EffectsToolbar.h"
#include "panel/MixerView.h"
#include "panel/NotificationCenter.h"
#include "panel/PermissionBanner.h"
#include "panel/RecordingBadge.h"
#include "panel/StatusBar.h"
#include "panel/TabHeading.h"
#include "panel/TopBar.h"
#include "racks/RackCard.h"
#include "support/PaintCounts.h"

#include <QLabel>

namespace {

// The views' children, found as Qt tests find them.
template<class V> TopBar* topBar(const V& view)
{
    // Lookups built on childIfAny are for children that some state leaves out: the banner, the
    // picker, the rack cards and the popover. The lookups built on child are for children present
    // in every state.
    return child<TopBar>(&*view, "topBar");
}
template<class V> StatusBar* statusBar(const V& view)
{
    return child<StatusBar>(&*view, "statusBar");
}
template<class V> PermissionBanner* permissionBanner(const V& view)
{
    return childIfAny<PermissionBanner>(&*view, "permissionBanner");
}
template<class V> StatusDot* connectionDot(const V& view)
{
    return child<StatusDot>(&*view, "connectionDot");
}
template<class V> LWText* offlineText(const V& view)
{
    return child<LWText>(&*view, "offline");
}
template<class V> LWPlainButton* settingsButton(const V& view)
{
    return child<LWPlainButton>(&*view, "settings");
}
template<class V> LWSymbol* settingsSymbol(const V& view)
{
    return child<LWSymbol>(&*view, "settingsSymbol");
}
template<class V> RecordingBadge* recordingBadge(const V& view)
{
    return child<RecordingBadge>(&*view, "recordingBadge");
}
template<class V> LWPopover* settingsPopover(const V& view)
{
    // The popover is searched from the window, not from the top bar, because it is not one of the
    // top bar's descendants.
    return childIfAny<LWPopover>(view->window(), "settingsPopover");
}
template<class V> QLabel* messageLabel(const V& view)
{
    return child<QLabel>(&*view, "permissionMessage");
}
template<class V> LWPlainButton* openSettingsButton(const V& view)
{
    return child<LWPlainButton>(&*view, "openSettings");
}
template<class V> LWText* connectingText(const V& view)
{
    return child<LWText>(&*view, "connecting");
}
template<class V> StatusDot* engineDot(const V& view)
{
    return child<StatusDot>(&*view, "engineDot");
}
template<class V> LWText* statusText(const V& view)
{
    return child<LWText>(&*view, "engineStatus");
}
template<class V> DevicePicker* devicePicker(const V& view)
{
    return childIfAny<DevicePicker>(&*view, "devicePicker");
}
template<class V> LWText* versionText(const V& view)
{
    return child<LWText>(&*view, "version");
}
template<class V> RackCard* systemCard(const V& view)
{
    return childIfAny<RackCard>(&*view, "sysRack");
}
template<class V> RackCard* micCard(const V& view)
{
    return childIfAny<RackCard>(&*view, "micRack");
}
template<class V> EffectsToolbar* effectsToolbar(const V& view)
{
    return child<EffectsToolbar>(&*view, "effectsToolbar");
}

class MixerViewTest : public RootViewTest {};

// What one connection state looks like across the view.
struct Look {
    QColor topDot;
    QString topHelp;
    QString topAccessible;
    // Whether the top bar's "Offline" text shows.
    bool offline;
    bool banner;
    QString bannerText;
    bool connecting;  // the status bar says "Connecting..." and nothing else
    QColor engineDot;  // when not connecting
    // Only checked when not connecting, like engineDot.
    bool engineGlow;
};

void expectLook(MixerView& view, const Look& look)
{
    TopBar* top = topBar(&view);
    EXPECT_EQ(connectionDot(top)->color(), look.topDot);
    EXPECT_EQ(connectionDot(top)->toolTip(), look.topHelp);
    EXPECT_EQ(connectionDot(top)->accessibleName(), look.topAccessible);
    EXPECT_EQ(!offlineText(top)->isHidden(), look.offline);

    // ASSERT, not EXPECT, because the lines after dereference the banner. It exists in every state
    // and is only hidden or shown.
    ASSERT_NE(permissionBanner(&view), nullptr);
    EXPECT_EQ(!permissionBanner(&view)->isHidden(), look.banner);
    // The message is only compared while the banner is shown.
    if (look.banner)
        EXPECT_EQ(permissionBanner(&view)->message(), look.bannerText);

    StatusBar* bar = statusBar(&view);
    EXPECT_EQ(!connectingText(bar)->isHidden(), look.connecting);
    // While connecting, the engine dot and status text are hidden, but the device picker is
    // removed rather than hidden.
    EXPECT_EQ(!engineDot(bar)->isHidden(), !look.connecting);
    EXPECT_EQ(!statusText(bar)->isHidden(), !look.connecting);
    EXPECT_EQ(devicePicker(bar) != nullptr, !look.connecting);
    if (!look.connecting) {
        EXPECT_EQ(engineDot(bar)->color(), look.engineDot);
        EXPECT_EQ(engineDot(bar)->hasGlow(), look.engineGlow);
    }
}

TEST_F(MixerViewTest, NeverConnectedIsOfflineWithoutBannerAndConnecting)
{
    readAll();  // everything but a status...
    engine.answer("/status", 503, "down");
    readStatus();  // ...which fails
    MixerView view(client, MainTab::effects);
    // Order: top dot, tooltip, accessible name, offline, banner, banner text, connecting, engine
    // dot, glow.
    expectLook(view, {LW::recRed, "The audio engine is not running", "Offline", true, false, {}, true, {}, false});
    EXPECT_TRUE(recordingBadge(topBar(&view))->isHidden());
}

TEST_F(MixerViewTest, ConnectedAndRunning)
{
    readAll();
    MixerView view(client, MainTab::effects);
    expectLook(
        view,
        {LW::meterGreen, "Connected to the audio engine", "Connected", false, false, {}, false, LW::meterGreen, true});
    EXPECT_EQ(statusText(statusBar(&view))->text(), "Running");
    // The glow is the dot's green at half opacity.
    EXPECT_EQ(engineDot(statusBar(&view))->glowColor(), LW::withOpacity(LW::meterGreen, 0.5));
}

TEST_F(MixerViewTest, ConnectedButNotRunningShowsTheBannerWithTheEngineText)
{
    editEngine([](DemoEngine& e) {
        e.running = false;
        e.statusText = "Microphone access denied";
    });
    readAll();
    MixerView view(client, MainTab::effects);
    expectLook(view,
               {LW::meterGreen, "Connected to the audio engine", "Connected", false, true, "Microphone access denied",
                false, LW::meterYellow, false});

    // The message follows the engine's text.
    editEngine([](DemoEngine& e) { e.statusText = "Waiting for <b>permission</b>"; });
    // A status read alone is enough to carry the new text into the banner.
    readStatus();
    EXPECT_EQ(permissionBanner(&view)->message(), "Waiting for <b>permission</b>");
    // Plain text, so the markup shows as written characters instead of bold.
    EXPECT_EQ(messageLabel(permissionBanner(&view))->textFormat(), Qt::PlainText);
}

TEST_F(MixerViewTest, ConnectedWithTheStatusJustGoneShowsEngineNotRunning)
{
    readAll();
    MixerView view(client, MainTab::effects);
    // A failed status read empties the status first and clears the connection
    // flag after; in between the view shows the fourth state.
    bool seen = false;
    // The guard is the connection's context. It goes out of scope at the end of the test, and that
    // disconnects the lambda before its captured locals are destroyed.
    QObject guard;
    QObject::connect(&client, &ApiClient::statusChanged, &guard, [&] {
        // statusChanged fires more than once during the failed read. Only the moment that is still
        // connected but has no status is checked.
        if (!client.isConnected() || client.status())
            return;
        seen = true;
        expectLook(view,
                   {LW::meterGreen,
                    "Connected to the audio engine",
                    "Connected",
                    false,
                    true,
                    "Engine not running",
                    true,
                    {},
                    false});
    });
    // An unparsable body with a server error makes the read fail.
    engine.answer("/status", 500, "{");
    readStatus();
    // This proves the intermediate state really passed, not just that the lambda never ran.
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
    // Requests made during setup are dropped so only the click's requests are counted.
    engine.clearRequests();
    click(openSettingsButton(permissionBanner(&view)));
    ASSERT_TRUE(waitForRequests("/open-permissions"));
    settle();  // a read would follow the answer by now
    // Exactly one request; no status read follows the answer.
    EXPECT_EQ(engine.paths(), QList<QString>{"/open-permissions"});
}

TEST_F(MixerViewTest, RecordingBadgeOnlyWhileTheEngineRecords)
{
    readAll();
    MixerView view(client, MainTab::mixer);
    EXPECT_TRUE(recordingBadge(topBar(&view))->isHidden());
    editEngine([](DemoEngine& e) { e.recording = true; });
    readStatus();
    EXPECT_FALSE(recordingBadge(topBar(&view))->isHidden());
    EXPECT_EQ(child<StatusDot>(recordingBadge(topBar(&view)), "recordingDot")->color(), LW::recActive);
    EXPECT_TRUE(child<StatusDot>(recordingBadge(topBar(&view)), "recordingDot")->hasGlow());
    engine.answer("/status", 503, "down");
    readStatus();
    // A failed status read hides the badge again.
    EXPECT_TRUE(recordingBadge(topBar(&view))->isHidden());
}

TEST_F(MixerViewTest, SettingsGearIsBrightExactlyWhileItsPopoverIsOpen)
{
    readAll();
    MixerView view(client, MainTab::mixer);
    present(view);
    TopBar* top = topBar(&view);
    EXPECT_EQ(settingsButton(top)->toolTip(), "Settings");
    EXPECT_EQ(settingsButton(top)->accessibleName(), "Settings");
    // Dim while closed, copperBright only while the popover is open.
    EXPECT_EQ(settingsSymbol(top)->color(), LW::textSecondary);
    click(settingsButton(top));
    ASSERT_NE(settingsPopover(top), nullptr);
    EXPECT_TRUE(top->showSettings());
    EXPECT_EQ(settingsSymbol(top)->color(), LW::copperBright);
    click(settingsButton(top));
    // After the second click, closing and deletion are waited for rather than checked at once.
    EXPECT_EVENTUALLY_FALSE(top->showSettings());
    EXPECT_EVENTUALLY_TRUE(settingsPopover(top) == nullptr);
    EXPECT_EVENTUALLY_EQ(settingsSymbol(top)->color(), LW::textSecondary);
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
        // This removes every rack not listed in the case and adds any listed one that is missing,
        // with only its id set. The engine then holds exactly the case's racks, whatever the
        // previous case left.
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
        EffectsPage* page = effectsPage(&view);
        ASSERT_NE(page, nullptr);
        // Each card exists exactly when its rack does.
        EXPECT_EQ(systemCard(page) != nullptr, c.system);
        EXPECT_EQ(micCard(page) != nullptr, c.mic);
        if (c.system)
            EXPECT_EQ(systemCard(page)->rack().id, "sys");
        if (c.mic)
            EXPECT_EQ(micCard(page)->rack().id, "mic");
        // The toolbar and the heading stay even with no racks at all.
        EXPECT_NE(effectsToolbar(page), nullptr);
        EXPECT_NE(page->heading(), nullptr);
    }
}

TEST_F(MixerViewTest, CardsComeAndGoWithTheirRacksAndKeepTheirWidgetMeanwhile)
{
    readAll();
    MixerView view(client, MainTab::effects);
    // The pointer is kept to check identity later, not just presence.
    RackCard* system = systemCard(effectsPage(&view));
    ASSERT_NE(system, nullptr);
    ASSERT_NE(micCard(effectsPage(&view)), nullptr);

    editEngine([](DemoEngine& e) { std::erase_if(e.racks, [](const auto& r) { return r.id == "mic"; }); });
    readAll();
    EXPECT_EQ(micCard(effectsPage(&view)), nullptr);
    // The same widget: removing the mic rack did not rebuild the system card.
    EXPECT_EQ(systemCard(effectsPage(&view)), system);

    editEngine([](DemoEngine& e) { e.racks.push_back(DemoEngine::Rack{"mic"}); });
    readAll();
    EXPECT_NE(micCard(effectsPage(&view)), nullptr);
    EXPECT_EQ(systemCard(effectsPage(&view)), system);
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
        // A new client per case, with polling off, so only the reads below reach it and no state
        // carries over from the shared client.
        ApiClient fresh(engine.baseURL(), ApiClient::Polling::Off);
        if (c.devices) {
            bool done = false;
            QObject guard;
            // refreshAll is waited on through presetsChanged, then checked with the shared
            // timeout.
            QObject::connect(&fresh, &ApiClient::presetsChanged, &guard, [&] { done = true; });
            fresh.refreshAll();
            ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, kEventually));
        } else {
            // Only the status is read, so no device list exists and no picker is built.
            await(fresh.fetchStatus());
        }
        MixerView view(fresh, c.tab);
        StatusBar* bar = statusBar(&view);
        EXPECT_FALSE(engineDot(bar)->isHidden());
        EXPECT_FALSE(statusText(bar)->isHidden());
        EXPECT_EQ(devicePicker(bar) != nullptr, c.picker);
        EXPECT_EQ(!versionText(bar)->isHidden(), c.version);
        // The version text is set on both tabs, even where it is hidden.
        EXPECT_EQ(versionText(bar)->text(), "v1.4.2");
        if (c.picker)
            EXPECT_EQ(devicePicker(bar)->current(), fresh.status()->outputDevice);
    }
}

TEST_F(MixerViewTest, ChoosingADeviceAsksTheEngineToSwitch)
{
    readAll();
    MixerView view(client, MainTab::effects);
    DevicePicker* picker = devicePicker(statusBar(&view));
    ASSERT_NE(picker, nullptr);
    ASSERT_FALSE(client.devices()->devices.isEmpty());
    // The last device is chosen; the test has already asserted that the list is not empty.
    const QString uid = client.devices()->devices.last().uid;
    engine.clearRequests();
    // Through the picker's own callback, as its menu item would.
    picker->setMenuShown(true);
    // The menu lives in the picker's window, not under the picker itself.
    QWidget* menu = child<QWidget>(picker->window(), "deviceMenu");
    ASSERT_NE(menu, nullptr);
    bool chose = false;
    for (auto* button : menu->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == client.devices()->devices.last().name) {
            button->click();
            chose = true;
            break;
        }
    }
    ASSERT_TRUE(chose);
    // The status read that follows a switch is waited for. The switch request must then come
    // first; value(0) gives an empty string if there were no requests.
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_EQ(engine.paths().value(0), "/devices/output");
    EXPECT_EQ(lastBody("/devices/output").value("uid").toString(), uid);
}

TEST_F(MixerViewTest, PressingEffectsOnMixerSwapsContentStatusItemsAndHeadingColours)
{
    readAll();
    MixerView view(client, MainTab::mixer);
    present(view);
    ASSERT_NE(appMixer(&view), nullptr);
    EXPECT_EQ(effectsPage(&view), nullptr);
    EXPECT_EQ(devicePicker(statusBar(&view)), nullptr);
    EXPECT_FALSE(versionText(statusBar(&view))->isHidden());
    TabHeading* heading = tabHeading(&view);
    EXPECT_EQ(heading->text(MainTab::mixer)->color(), LW::textPrimary);
    EXPECT_EQ(heading->text(MainTab::effects)->color(), LW::textTertiary);
    EXPECT_TRUE(lwAccessibleSelected(heading->button(MainTab::mixer)));

    click(heading->button(MainTab::effects));
    QCoreApplication::processEvents();  // the old page is deleted once its click handler returned
    EXPECT_EQ(view.tab(), MainTab::effects);
    EXPECT_EQ(appMixer(&view), nullptr);
    ASSERT_NE(effectsPage(&view), nullptr);
    EXPECT_NE(devicePicker(statusBar(&view)), nullptr);
    EXPECT_TRUE(versionText(statusBar(&view))->isHidden());
    heading = tabHeading(&view);
    EXPECT_EQ(heading->text(MainTab::mixer)->color(), LW::textTertiary);
    EXPECT_EQ(heading->text(MainTab::effects)->color(), LW::textPrimary);
    EXPECT_TRUE(lwAccessibleSelected(heading->button(MainTab::effects)));
    EXPECT_FALSE(lwAccessibleSelected(heading->button(MainTab::mixer)));
}

TEST_F(MixerViewTest, LeavingTheEffectsTabClosesTheToolbarPopovers)
{
    readAll();
    MixerView view(client, MainTab::effects);
    present(view);
    EffectsToolbar* toolbar = effectsToolbar(effectsPage(&view));
    toolbar->setShowPresets(true);
    // The QPointer turns null once the popover is deleted, so the pointer can still be checked
    // after the page is gone.
    QPointer<LWPopover> popover = presetsPopover(toolbar);
    ASSERT_NE(popover, nullptr);

    NotificationCenter::defaultCenter().post(MainTab::select, QString("mixer"));
    // The popover goes along with the effects page, and not at once.
    EXPECT_EVENTUALLY_TRUE(popover.isNull());
    EXPECT_NE(appMixer(&view), nullptr);
}

TEST_F(MixerViewTest, KeepsUpWithAPollingClientAcrossTabChanges)
{
    // This client polls by itself; no explicit read happens in this test.
    ApiClient polling(engine.baseURL(), ApiClient::Polling::Start);
    MixerView view(polling, MainTab::effects);
    present(view);
    // The mic card only appears after the first polls have answered.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return micCard(effectsPage(&view)) != nullptr; }, kEventually));
    for (MainTab tab : {MainTab::mixer, MainTab::effects, MainTab::mixer, MainTab::effects}) {
        NotificationCenter::defaultCenter().post(MainTab::select, tab.rawValue());
        EXPECT_EVENTUALLY_EQ(view.tab(), tab);
        // A few polls land on this tab before the next change.
        const int polls = engine.count("/meters");
        // Three more /meters reads on each tab show that polling goes on across every page swap.
        EXPECT_TRUE(eventually([&] { return engine.count("/meters") >= polls + 3; }));
    }
    EXPECT_EVENTUALLY_TRUE(systemCard(effectsPage(&view)) != nullptr);
    // After four swaps the status bar still shows the engine dot, so the status is still applied.
    EXPECT_EVENTUALLY_FALSE(engineDot(statusBar(&view))->isHidden());
}

// The client polls the meters as long as the program runs, the panel hidden
// or not: a hidden panel repaints nothing for them, and shown again it shows
// the latest reading.
TEST_F(MixerViewTest, AHiddenPanelRepaintsNothingOnMeterReadsAndShowsTheLatestWhenShownAgain)
{
    // The body sets both racks' post levels, left and right, to the same level and keeps the pre
    // levels at zero.
    auto meters = [](double level) {
        return QStringLiteral(R"({"racks":[{"id":"sys","pre_l":0,"pre_r":0,"post_l":%1,"post_r":%1},)"
                              R"({"id":"mic","pre_l":0,"pre_r":0,"post_l":%1,"post_r":%1}]})")
            .arg(level)
            .toUtf8();
    };
    // Answered before the client starts, so its first readings are already 0.2.
    engine.answer("/meters", 200, meters(0.2));
    ApiClient polling(engine.baseURL(), ApiClient::Polling::Start);
    MixerView view(polling, MainTab::effects);
    present(view);
    ASSERT_TRUE(eventually([&] { return systemCard(effectsPage(&view)) != nullptr; }));
    LWMiniMeter* meter = child<LWMiniMeter>(systemCard(effectsPage(&view)), "rackMeter");
    ASSERT_TRUE(eventually([&] { return meter->left() == 0.2; }));

    view.hide();
    PaintCounts paints;
    // Paints from the hide itself are let through and then forgotten, so only paints caused by
    // meter reads are counted.
    paints.settleAndReset();
    engine.answer("/meters", 200, meters(0.7));
    const int reads = engine.count("/meters");
    ASSERT_TRUE(eventually([&] {
        // Waits for at least five more reads and for the client to hold 0.7 before paints are
        // counted, so a repaint would have had its chance.
        return engine.count("/meters") >= reads + 5 && polling.meters() && polling.meters()->racks[0].postL == 0.7;
    })) << "hidden, the meters are still read";
    paints.flush();
    // An empty string means no widget painted.
    EXPECT_EQ(paints.painted(), "") << "hidden, nothing repaints";

    present(view);
    paints.flush();
    // Showing the view again paints the meter at least once, with the value read while hidden.
    EXPECT_GE(paints.of(meter), 1);
    EXPECT_EQ(meter->left(), 0.7) << "shown again, the latest reading";
}

TEST_F(MixerViewTest, MinimumSizeAndDarkBackground)
{
    readAll();
    MixerView view(client, MainTab::effects);
    EXPECT_EQ(view.minimumSize(), QSize(340, 480));
    view.resize(view.minimumSize());
    // grab renders the view without showing it on screen.
    const QImage image = view.grab().toImage();
    // A corner of the panel away from every item is the black background.
    EXPECT_EQ(QColor(image.pixel(2, image.height() / 2)), LW::bgDeep);
}

}  // namespace
