/*
 * Checks AppMixerMenu against a fake engine: the menu reads routes, then runs passes every kPass,
 * each calling an app source that returns the fixture's running list and counts the call in
 * passes. Tests swap running between passes to stand for apps starting and stopping, hold or
 * refuse engine requests, and then check the rows, the requests sent and the labels. Re-attaching
 * covers saved routes with pid 0 being sent for running apps once, retried when refused, stopped
 * while hidden and after destruction. Mute all, the permission notice and the standalone and
 * embedded layouts are checked at the end.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/LWPlainButton.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "menus/AppMixerMenu.h"
#include "menus/AppMixerRow.h"
#include "menus/MixerPermissionNotice.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The views' children, found as Qt tests find them.
template<class V> LWPlainButton* muteAllButton(const V& view)
{
    // &*view yields a raw pointer whether view is a unique_ptr or a plain pointer, so these
    // helpers serve both.
    return child<LWPlainButton>(&*view, "muteAll");
}
template<class V> LWText* muteAllText(const V& view)
{
    return child<LWText>(&*view, "muteAllText");
}
template<class V> LWSymbol* muteAllSymbol(const V& view)
{
    return child<LWSymbol>(&*view, "muteAllSymbol");
}
template<class V> MixerPermissionNotice* permissionNotice(const V& view)
{
    return child<MixerPermissionNotice>(&*view, "permissionNotice");
}
template<class V> LWText* emptyText(const V& view)
{
    return child<LWText>(&*view, "noApps");
}
template<class V> QScrollArea* scrollArea(const V& view)
{
    return child<QScrollArea>(&*view, "mixerScroll");
}
template<class V> QList<AppMixerRow*> rows(const V& view)
{
    return childrenInLayoutOrder<AppMixerRow>(&*view, nullptr);
}

// A short pass lets tests see several passes quickly; settle times below are multiples of it.
constexpr auto kPass = 120ms;

// pids is {pid, pid + 1}, so app(10, ...) gives {10, 11}, the list the re-attach test expects in
// the request body.
RunningApp app(std::int64_t pid, const QString& bundleId, const QString& name)
{
    RunningApp a;
    a.pid = pid;
    a.pids = {pid, pid + 1};
    a.name = name;
    a.bundleId = bundleId;
    return a;
}

// pid 0 marks a saved route attached to no process; its name "Saved" never reaches a request,
// since the body carries the running app's name.
DemoEngine::Route savedRoute(const std::string& bundleId, std::string output, double volume, bool muted)
{
    DemoEngine::Route r;
    r.bundleId = bundleId;
    r.name = "Saved";
    r.pid = 0;
    r.outputUID = std::move(output);
    r.volume = volume;
    r.muted = muted;
    return r;
}

class AppMixerMenuTest : public MenuTest {
protected:
    QList<RunningApp> running;
    int passes = 0;

    std::unique_ptr<AppMixerMenu> makeMenu(QWidget* heading = nullptr, bool allMuted = false)
    {
        // The creator's app list is empty, so rows come only from the app source.
        auto menu = std::make_unique<AppMixerMenu>(client, heading, QList<RunningApp>{}, allMuted);
        menu->setPassInterval(kPass);
        // The lambda reads running at each pass, so reassigning it takes effect on the next pass.
        menu->setAppSource([this] {
            ++passes;
            return running;
        });
        return menu;
    }

    bool waitForPasses(int count)
    {
        // True once at least count passes have run, polling up to kEventually.
        return FakeEngine::waitUntil([&] { return passes >= count; }, kEventually);
    }

    void setRoutes(std::vector<DemoEngine::Route> routes)
    {
        state().edit([&](DemoEngine& e) { e.routes = std::move(routes); });
    }
};

TEST_F(AppMixerMenuTest, NoRunningAppsShowsTheEmptyState)
{
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_TRUE(emptyText(menu)->isVisible());
    EXPECT_EQ(emptyText(menu)->text(), "No open apps found");
    EXPECT_GE(emptyText(menu)->height(), 40);
    EXPECT_FALSE(scrollArea(menu)->isVisible());
}

TEST_F(AppMixerMenuTest, FirstPassFollowsTheRouteReadAndListsRows)
{
    running = {app(10, "com.example.a", "Alpha"), app(20, "com.example.b", "Beta")};
    // Holding the route read shows the first pass waits for it: passes stays 0 until the engine is
    // released.
    engine.hold("/app-routes", "GET");
    auto menu = makeMenu();
    present(*menu);
    // Until the routes are read, the creator's empty list stands.
    settle();
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(emptyText(menu)->isVisible());
    engine.release();
    ASSERT_TRUE(waitForPasses(1));
    ASSERT_EQ(rows(menu).size(), 2);
    EXPECT_EQ(rows(menu)[1]->app().name, "Beta");
    EXPECT_FALSE(emptyText(menu)->isVisible());
}

TEST_F(AppMixerMenuTest, RowsKeepTheirStatePerPidAcrossRefreshes)
{
    running = {app(10, "com.example.a", "Alpha"), app(20, "com.example.b", "Beta")};
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForPasses(1));
    // Rows are kept per pid: pid 20 survives the swap, so its row is the same object and moves to
    // the front, while pid 10's row goes and pid 30's is added.
    AppMixerRow* beta = rows(menu)[1];
    running = {app(20, "com.example.b", "Beta"), app(30, "com.example.c", "Gamma")};
    // Three passes are at least two after the swap, enough for the new list to be applied.
    ASSERT_TRUE(waitForPasses(3));
    ASSERT_EQ(rows(menu).size(), 2);
    EXPECT_EQ(rows(menu)[0], beta);
    EXPECT_EQ(rows(menu)[1]->app().name, "Gamma");
}

struct ReattachCase {
    const char* name;
    std::vector<DemoEngine::Route> routes;
    QList<RunningApp> running;
    int expectedSets;  // after the first pass
    std::int64_t pid;  // the process the route is sent for
};

// In the third case the first running entry (pid 30) gets the route although pid 10 is lower, so
// the list's order decides, not the pid.
const ReattachCase kReattachCases[] = {
    {"saved_route_of_an_app_not_running_sends_nothing",
     {savedRoute("com.example.gone", "hdmi-display-1", 0.4, true)},
     {app(10, "com.example.a", "Alpha")},
     0,
     0},
    {"saved_route_of_a_running_app_is_sent_with_its_values",
     {savedRoute("com.example.a", "hdmi-display-1", 0.4, true)},
     {app(10, "com.example.a", "Alpha")},
     1,
     10},
    {"two_entries_with_one_bundle_id_only_the_first_gets_it",
     {savedRoute("com.example.a", "hdmi-display-1", 0.4, true)},
     {app(30, "com.example.a", "Alpha"), app(10, "com.example.a", "Alpha")},
     1,
     30},
};

class AppMixerReattachCases : public AppMixerMenuTest, public ::testing::WithParamInterface<ReattachCase> {};

TEST_P(AppMixerReattachCases, SavedRoutesAreSentForRunningApps)
{
    const ReattachCase& c = GetParam();
    setRoutes(c.routes);
    running = c.running;
    auto menu = makeMenu();
    present(*menu);
    // After the first pass sends, the re-read gives the route a pid, so passes two and three must
    // send nothing more; the count stays at expectedSets.
    ASSERT_TRUE(waitForPasses(3));
    settle();
    // A route that was re-attached carries a pid after the re-read and is not sent again.
    EXPECT_EQ(engine.count("/app-routes/set"), c.expectedSets);
    if (c.expectedSets == 0)
        return;
    const QJsonObject body = bodies("/app-routes/set").first();
    EXPECT_EQ(body["bundle_id"].toString(), "com.example.a");
    EXPECT_EQ(body["pid"].toInteger(), c.pid);
    // For pid 10 this is {10, 11}, as built by app().
    EXPECT_EQ(intList(body["pids"]), (QList<qint64>{c.pid, c.pid + 1}));
    EXPECT_EQ(body["output_uid"].toString(), "hdmi-display-1");
    EXPECT_DOUBLE_EQ(body["volume"].toDouble(), 0.4);
    EXPECT_EQ(body["muted"].toBool(), true);
    EXPECT_EQ(body["name"].toString(), "Alpha");
    ASSERT_EQ(client.appRoutes().size(), 1);
    EXPECT_EVENTUALLY_EQ(client.appRoutes()[0].pid, c.pid);
}

INSTANTIATE_TEST_SUITE_P(Passes, AppMixerReattachCases, ::testing::ValuesIn(kReattachCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppMixerMenuTest, AppStartingWhileShownGetsItsSavedRouteWithinAPass)
{
    setRoutes({savedRoute("com.example.a", "", 0.7, false)});
    auto menu = makeMenu();
    present(*menu);
    // Two passes with no matching app running send nothing; the app then appears and its route
    // goes out in exactly the next pass.
    ASSERT_TRUE(waitForPasses(2));
    EXPECT_EQ(engine.count("/app-routes/set"), 0);
    running = {app(44, "com.example.a", "Alpha")};
    const int before = passes;
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.count("/app-routes/set") == 1; }, kEventually));
    EXPECT_EQ(passes, before + 1);
    EXPECT_EQ(lastBody("/app-routes/set")["pid"].toInteger(), 44);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.appRoutes().isEmpty() && client.appRoutes()[0].pid == 44; },
                                      kEventually));
}

TEST_F(AppMixerMenuTest, RefusedReattachIsRetriedEveryPassWithoutReread)
{
    setRoutes({savedRoute("com.example.a", "", 0.7, false)});
    running = {app(10, "com.example.a", "Alpha")};
    // A 500 leaves the route unattached, so each pass sends it again.
    engine.answer("/app-routes/set", 500, "no");
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForRequests("/app-routes/set", 3));
    // The only route read is the one at the start of the loop.
    EXPECT_EQ(engine.count("/app-routes"), 1);
}

TEST_F(AppMixerMenuTest, NothingIsSentWhileHiddenAndShowingAgainStartsAfresh)
{
    setRoutes({savedRoute("com.example.a", "", 0.7, false)});
    running = {app(10, "com.example.a", "Alpha")};
    engine.answer("/app-routes/set", 500, "no");
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForRequests("/app-routes/set", 2));
    menu->hide();
    EXPECT_FALSE(menu->isRefreshing());
    // Hiding stops new passes, but one already under way may still send, so requests are cleared
    // only after it has had time to end.
    settle(kPass + 50ms);  // a pass under way ends with its routes
    engine.clearRequests();
    const int passesWhenHidden = passes;
    // Five pass intervals with no request and no pass show the loop is stopped, not slowed.
    settle(kPass * 5);
    EXPECT_TRUE(engine.requests().isEmpty());
    EXPECT_EQ(passes, passesWhenHidden);
    EXPECT_TRUE(rows(menu).isEmpty());

    menu->show();
    EXPECT_TRUE(menu->isRefreshing());
    ASSERT_TRUE(waitForRequests("/app-routes/set"));
    // Showing again starts with a fresh route read before any route is sent.
    EXPECT_EQ(engine.paths().first(), "/app-routes");
    EXPECT_EVENTUALLY_EQ(rows(menu).size(), 1);
}

TEST_F(AppMixerMenuTest, MenuDestroyedMidPassSendsNoFurtherRoute)
{
    // Two routes to re-attach; the first send is held, and the menu is destroyed while it waits.
    setRoutes({savedRoute("com.example.a", "", 0.7, false), savedRoute("com.example.b", "", 0.5, true)});
    running = {app(10, "com.example.a", "Alpha"), app(20, "com.example.b", "Beta")};
    engine.hold("/app-routes/set", "POST");
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.held() == 1; }, kEventually));
    menu.reset();
    engine.release();
    settle(kPass * 3);
    // Only the held request was made: the second app's route is never sent after the menu is gone.
    EXPECT_EQ(engine.count("/app-routes/set"), 1);
}

TEST_F(AppMixerMenuTest, EngineMutedAtShowIsNotCopiedButLaterChangesAre)
{
    state().edit([](DemoEngine& e) { e.allMuted = true; });
    // The engine is muted and the client knows it before the menu exists, yet the label still
    // offers "Mute all".
    await(client.fetchAppRoutes());
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForPasses(1));
    EXPECT_EQ(muteAllText(menu)->text(), "Mute all");
    EXPECT_EQ(muteAllSymbol(menu)->name(), "speaker.slash.fill");
    EXPECT_EQ(muteAllButton(menu)->toolTip(), "Mute or unmute all routed apps with Ctrl+Alt+M");

    click(muteAllButton(menu));
    // The label flips on click, before the engine has answered.
    EXPECT_EQ(muteAllText(menu)->text(), "Unmute all");
    EXPECT_EQ(muteAllSymbol(menu)->name(), "speaker.wave.2.fill");
    ASSERT_TRUE(waitForRequests("/app-routes/mute-all"));
    EXPECT_EQ(lastBody("/app-routes/mute-all")["muted"].toBool(), true);
    ASSERT_EVENTUALLY_TRUE(state().edit([](DemoEngine& e) { return e.allMuted; }));

    // A real change of the engine's value is mirrored.
    state().edit([](DemoEngine& e) { e.allMuted = false; });
    await(client.fetchAppRoutes());
    EXPECT_EQ(muteAllText(menu)->text(), "Mute all");
}

TEST_F(AppMixerMenuTest, RefusedMuteAllKeepsTheLabelAndRereads)
{
    engine.answer("/app-routes/mute-all", 500, "no");
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForPasses(1));
    engine.clearRequests();
    click(muteAllButton(menu));
    // A refused mute-all is followed by a route read.
    ASSERT_TRUE(waitForRequests("/app-routes"));
    settle();  // the label stays through the re-read's answer
    EXPECT_EQ(muteAllText(menu)->text(), "Unmute all");
}

struct NoticeCase {
    const char* name;
    bool reachable;
    bool running;
    bool shown;
};

const NoticeCase kNoticeCases[] = {
    {"engine_running_hides_it", true, true, false},
    {"engine_not_running_shows_it", true, false, true},
    {"engine_unreachable_shows_it", false, false, true},
};

class AppMixerNoticeCases : public AppMixerMenuTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(AppMixerNoticeCases, PermissionNotice)
{
    const NoticeCase& c = GetParam();
    // Status is fetched before the menu is built; the notice is checked right after present,
    // without waiting for a pass.
    state().edit([&](DemoEngine& e) { e.running = c.running; });
    if (!c.reachable)
        engine.answer("/status", 500, "down", "GET");
    await(client.fetchStatus());
    auto menu = makeMenu();
    present(*menu);
    EXPECT_EQ(permissionNotice(menu)->isVisible(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Status, AppMixerNoticeCases, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppMixerMenuTest, SettingsButtonAsksForPermissionsAndReadsNothing)
{
    state().edit([](DemoEngine& e) { e.running = false; });
    await(client.fetchStatus());
    auto menu = makeMenu();
    present(*menu);
    ASSERT_TRUE(waitForPasses(1));
    engine.clearRequests();
    click(permissionNotice(menu)->settingsButton());
    ASSERT_TRUE(waitForRequests("/open-permissions"));
    // Within half a pass, only the permissions request and a pass's route read may appear; no
    // other read follows the click.
    settle(kPass / 2);
    for (const FakeEngine::Request& request : engine.requests())
        EXPECT_TRUE(request.path == "/open-permissions" || request.path == "/app-routes") << request.path.toStdString();
}

TEST_F(AppMixerMenuTest, StandaloneLayoutIsFixedWidthAndScrollsPast430)
{
    // Twelve rows are taller than the list's maximum height, so the scroll area is capped and its
    // content's size hint exceeds the cap.
    for (int i = 0; i < 12; ++i)
        running << app(100 + i, QString("com.example.app%1").arg(i), QString("App %1").arg(i));
    auto menu = makeMenu();
    EXPECT_FALSE(menu->isEmbedded());
    present(*menu);
    ASSERT_TRUE(waitForPasses(1));
    QApplication::processEvents();
    EXPECT_EQ(menu->width(), AppMixerMenu::kStandaloneWidth);
    EXPECT_EQ(menu->layout()->contentsMargins(), QMargins(14, 14, 14, 14));
    EXPECT_EQ(scrollArea(menu)->height(), AppMixerMenu::kListMaxHeight);
    EXPECT_GT(scrollArea(menu)->widget()->sizeHint().height(), AppMixerMenu::kListMaxHeight);

    running.resize(2);
    // The argument is evaluated at the call, so this waits for one more pass after the list
    // shrinks to two.
    ASSERT_TRUE(waitForPasses(passes + 1));
    EXPECT_LT(scrollArea(menu)->height(), AppMixerMenu::kListMaxHeight);
}

TEST_F(AppMixerMenuTest, EmbeddedLayoutUsesTheHeadingAndFillsItsContainer)
{
    running = {app(10, "com.example.a", "Alpha")};
    QWidget container;
    container.resize(360, 700);
    auto* heading = new LWText("My Heading", QFont(), Qt::white);
    // Passing a heading makes the menu embedded: it uses that heading instead of its own "App
    // Mixer" title.
    auto menu = makeMenu(heading);
    auto* stack = new QVBoxLayout(&container);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(menu.get());
    present(container);
    ASSERT_TRUE(waitForPasses(1));
    QApplication::processEvents();
    EXPECT_TRUE(menu->isEmbedded());
    EXPECT_TRUE(heading->isVisible());
    for (LWText* text : menu->findChildren<LWText*>())
        EXPECT_NE(text->text(), "App Mixer");
    EXPECT_EQ(menu->geometry(), container.rect());
    // These margins differ from the standalone 14 on each side.
    EXPECT_EQ(menu->layout()->contentsMargins(), QMargins(15, 9, 15, 15));
    // Content is held at the top.
    EXPECT_LT(rows(menu)[0]->mapTo(menu.get(), QPoint(0, 0)).y(), 200);
    // The menu is taken out of the container before the test ends, so only its unique_ptr controls
    // when it is deleted.
    stack->removeWidget(menu.get());
    menu->setParent(nullptr);
}

}  // namespace
