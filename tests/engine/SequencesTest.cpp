// The add-effect and scan sequences against the in-process engine, with the
// pauses shortened: which requests go out, in which order, what the client
// publishes on the way, and that every sequence ends on any engine.
#include "FakeEngine.h"
#include "engine/ApiClient.h"
#include "support/PlayerApp.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Shortened pauses, so loops of 30, 40 and 180 reads finish quickly. The production values come
// from a default-constructed `Pauses`, as in the fixtures below.
const ApiClient::Pauses kShortPauses{1ms, 20ms, 2ms};
// Qt's ordinary timers may fire up to 5% early.
constexpr double kTimerSlack = 0.95;
// Expected when the route for the application is never listed, including when the engine does not
// answer at all.
const QString kNotPlayed =
    QStringLiteral("Player has not played any audio yet. Play something in it, then add the effect.");
// Expected when the route's plug-in list never grows after the add request.
const QString kNotLoaded = QStringLiteral("Delay could not be loaded.");

// The plug-in being added; its name and format end up in the add request body checked in the first
// test.
AvailablePlugin delay()
{
    AvailablePlugin plugin;
    plugin.name = QStringLiteral("Delay");
    plugin.manufacturer = QStringLiteral("Acme");
    plugin.format = QStringLiteral("LV2");
    return plugin;
}

// A route with a single pid. Pid 0 stands for a saved route with no running process, which the
// sequence does not count as attached.
DemoEngine::Route route(std::int64_t pid, std::vector<std::string> plugins = {},
                        std::string bundleId = "org.example.Player")
{
    DemoEngine::Route r;
    r.bundleId = std::move(bundleId);
    r.name = "Player";
    r.pid = pid;
    r.pids = {pid};
    r.plugins = std::move(plugins);
    return r;
}

// Replaces the whole route list the fake engine serves from then on.
void setRoutes(FakeEngine& fake, std::vector<DemoEngine::Route> routes)
{
    fake.state().edit([&](DemoEngine& e) { e.routes = std::move(routes); });
}

class AddAppEffect : public ::testing::Test {
protected:
    // Polling is off, so the only requests the fake receives are the ones the sequence under test
    // sends.
    explicit AddAppEffect(ApiClient::Pauses pauses = kShortPauses)
        : client{fake->baseURL(), ApiClient::Polling::Off, pauses}
    {}

    void SetUp() override
    {
        ASSERT_TRUE(fake->isListening());
        setRoutes(*fake, {});
    }

    // Blocks until the sequence ends. It returns no value on success, otherwise the message shown
    // to the user. The empty output, volume 1.0 and unmuted values reappear in the route request
    // body below.
    std::optional<QString> run() { return QCoro::waitFor(client.addAppEffect(player(), delay(), "", 1.0, false)); }

    // Route reads, and the changes in between, as the engine saw them.
    QStringList trace() const
    {
        QStringList out;
        for (const auto& r : fake->requests())
            out << r.path;
        return out;
    }

    // Must stay declared before `client`, whose initializer reads `fake->baseURL()`. It is held by
    // pointer so a test can destroy it to simulate an engine that is gone.
    std::unique_ptr<FakeEngine> fake = std::make_unique<FakeEngine>();
    ApiClient client;
};

// The same sequence with the pauses the program uses.
class AddAppEffectAtProductionPauses : public AddAppEffect {
protected:
    AddAppEffectAtProductionPauses() : AddAppEffect(ApiClient::Pauses{}) {}
};

TEST_F(AddAppEffect, AnAttachedRouteSkipsTheRouteRequest)
{
    // The route with pid 0 has another id and does not match. The route for pid 4242 is attached,
    // so the add goes out right after the first read.
    setRoutes(*fake, {route(0, {}, "org.example.Other"), route(4242, {"Reverb"})});
    EXPECT_EQ(run(), std::nullopt);
    // The plug-in already shows in the refresh after the add: no pause, no further read.
    EXPECT_EQ(trace(), (QStringList{"/app-routes", "/app-routes/plugin/add", "/app-routes"}));
    const auto add = fake->requests()[1];
    EXPECT_EQ(add.body, R"({"bundle_id":"org.example.Player","format":"LV2","name":"Delay"})");
}

TEST_F(AddAppEffect, ASavedRouteDoesNotCountAndTheRouteIsRequested)
{
    // The only route for the player has pid 0, so the client asks for a route with the running
    // application's pids, reads again, then adds.
    setRoutes(*fake, {route(0, {"Reverb"})});
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(trace(),
              (QStringList{"/app-routes", "/app-routes/set", "/app-routes", "/app-routes/plugin/add", "/app-routes"}));
    EXPECT_EQ(fake->requests()[1].body,
              R"({"bundle_id":"org.example.Player","muted":false,"name":"Player","output_uid":"","pid":4242,)"
              R"("pids":[4242,4243],"volume":1})");
}

TEST_F(AddAppEffect, ARouteListedOnlyByTheLastReadIsStillFound)
{
    // The engine accepts the route but attaches it only when the app plays:
    // here, just before the thirtieth read of the wait.
    fake->answer("/app-routes/set", 204, "");  // refused: no re-read, straight to the wait
    int routeReads = 0;
    // Each published route list counts as one read. Changing the routes on the 30th makes the
    // wait's last read the first to find the route.
    QObject::connect(&client, &ApiClient::appRoutesChanged, [&] {
        if (++routeReads == 30)  // the first read, then 29 of the wait
            setRoutes(*fake, {route(4242)});
    });
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(fake->count("/app-routes/plugin/add"), 1);
    EXPECT_EQ(trace().indexOf("/app-routes/plugin/add"), 32) << "1 read, the request, 30 reads of the wait";
}

// A 200 answer to the route request adds one re-read before the wait, unlike the 204 above. The
// count is: the first read, that re-read and 30 reads of the wait, then the first message.
TEST_F(AddAppEffect, ARouteNeverListedGivesTheFirstMessage)
{
    fake->answer("/app-routes/set", 200, "{}");  // accepted, but never attached
    EXPECT_EQ(run(), kNotPlayed);
    EXPECT_EQ(fake->count("/app-routes/plugin/add"), 0);
    EXPECT_EQ(fake->count("/app-routes/set"), 1);
    EXPECT_EQ(fake->count("/app-routes"), 1 + 1 + 30);
}

// The count is: one read before the add, one after it and 40 reads of the plug-in wait. The
// plug-in count stays at one throughout.
TEST_F(AddAppEffect, APluginListThatDoesNotGrowGivesTheSecondMessage)
{
    setRoutes(*fake, {route(4242, {"Reverb"})});
    fake->answer("/app-routes/plugin/add", 200, "{}");  // the engine replaced one: the count stays
    EXPECT_EQ(run(), kNotLoaded);
    EXPECT_EQ(fake->count("/app-routes"), 1 + 1 + 40);
}

// The fifth read publishes the old list and then adds "Delay". The sixth read sees it and ends the
// wait, which is why there are 6 reads in total.
TEST_F(AddAppEffect, ThePluginShowingLateIsSeenByTheNextLook)
{
    setRoutes(*fake, {route(4242)});
    fake->answer("/app-routes/plugin/add", 200, "{}");
    int routeReads = 0;
    QObject::connect(&client, &ApiClient::appRoutesChanged, [&] {
        if (++routeReads == 5)
            setRoutes(*fake, {route(4242, {"Delay"})});
    });
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_EQ(fake->count("/app-routes"), 6);
}

// `name` becomes the case's test-name suffix through the lambda in the instantiation below.
struct GarbageCase {
    const char* name;
    int status;
    QByteArray body;
};

class AddAppEffectOnGarbage : public AddAppEffect, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(AddAppEffectOnGarbage, RouteListsThatDoNotDecodeChangeNothing)
{
    // A route list known from before stays the one the sequence looks at.
    setRoutes(*fake, {route(4242, {"Reverb"})});
    // The first read happens before any garbage is scripted, so the client already holds a route
    // with one plug-in.
    QCoro::waitFor(client.fetchAppRoutes());
    ASSERT_EQ(client.appRoutes().size(), 1);
    const QList<AppRouteInfo> known = client.appRoutes();
    // Clearing the recorded requests makes the counts below cover only the sequence.
    fake->clearRequests();
    // Only GET reads are scripted, so route and add requests still reach the normal handlers.
    fake->answer("/app-routes", GetParam().status, GetParam().body, "GET");

    // Because the known route is attached, no route request is sent. Every later read fails to
    // decode, the plug-in count never grows, and all 40 waiting reads run. This holds even for the
    // last case, whose body lists two plug-ins.
    EXPECT_EQ(run(), kNotLoaded);
    EXPECT_EQ(client.appRoutes(), known);
    EXPECT_EQ(fake->count("/app-routes/set"), 0);
    EXPECT_EQ(fake->count("/app-routes"), 1 + 1 + 40);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddAppEffectOnGarbage,
    ::testing::Values(GarbageCase{"notJson", 200, "<html>busy</html>"}, GarbageCase{"emptyBody", 500, ""},
                      GarbageCase{"topLevelArray", 200, "[]"},
                      GarbageCase{"routeWithoutPlugins", 200,
                                  R"({"routes":[{"bundle_id":"org.example.Player","name":"Player","pid":4242,)"
                                  R"("pids":[4242],"output_uid":"","volume":1,"muted":false,"meter_l":0,"meter_r":0}],)"
                                  R"("all_muted":false})"},
                      GarbageCase{"pidNotAWholeNumber", 200,
                                  R"({"routes":[{"bundle_id":"org.example.Player","name":"Player","pid":1.5,)"
                                  R"("pids":[],"output_uid":"","volume":1,"muted":false,"meter_l":0,"meter_r":0,)"
                                  R"("plugins":["Reverb","Delay"]}],"all_muted":false})"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no engine, no route is ever seen, so the sequence ends on the first message and the route
// list stays empty.
TEST_F(AddAppEffect, EndsWithTheFirstMessageWhenTheEngineIsGone)
{
    fake.reset();
    EXPECT_EQ(run(), kNotPlayed);
    EXPECT_TRUE(client.appRoutes().isEmpty());
}

TEST_F(AddAppEffectAtProductionPauses, RouteReadsAreSpacedByTheRoutePause)
{
    // A refused route request goes straight to the wait. The route appears after the second read,
    // so at least three reads arrive, and each gap is checked against the route pause.
    fake->answer("/app-routes/set", 204, "");
    int routeReads = 0;
    QObject::connect(&client, &ApiClient::appRoutesChanged, [&] {
        if (++routeReads == 2)
            setRoutes(*fake, {route(4242)});
    });
    EXPECT_EQ(run(), std::nullopt);
    QList<std::chrono::steady_clock::time_point> reads;
    for (const auto& r : fake->requests()) {
        if (r.path == u"/app-routes")
            reads << r.arrival;
    }
    ASSERT_GE(reads.size(), 3);
    EXPECT_GE(reads[1] - reads[0], kTimerSlack * 100ms);
    EXPECT_GE(reads[2] - reads[1], kTimerSlack * 100ms);
}

// ---- The scan ------------------------------------------------------------------

QByteArray statusJson(std::optional<bool> scanActive, int found = 0)
{
    // A full engine status body. The scan object is appended only when `scanActive` is given, so
    // `std::nullopt` yields a status with no scan part; only active and found vary.
    QByteArray s = R"({"running":true,"status":"Running","sample_rate":48000,"buffer_size":256,"recording":false,)"
                   R"("monitor_mic":false,"monitor_gain_db":0,"has_mic":true,"tempo_bpm":120,)"
                   R"("retrospective_seconds":60,"output_device":"","version":"1.0")";
    if (scanActive) {
        s += R"(,"scan":{"active":)" + QByteArray(*scanActive ? "true" : "false") + R"(,"progress":0.5,"found":)" +
            QByteArray::number(found) + R"(,"total":10,"format":"VST3","attempts":1})";
    }
    return s + "}";
}

// A single plug-in, so a successful fetch leaves exactly one available plug-in.
const QByteArray kAvailable =
    R"([{"name":"Delay","manufacturer":"Acme","format":"LV2","category":"Fx","is_instrument":false}])";

class ScanPlugins : public ::testing::Test {
protected:
    explicit ScanPlugins(ApiClient::Pauses pauses = kShortPauses)
        : client{fake->baseURL(), ApiClient::Polling::Off, pauses}
    {}

    void SetUp() override
    {
        ASSERT_TRUE(fake->isListening());
        // These answers hold for every scan test unless a test scripts its own.
        fake->answer("/scan", 200, "{}", "POST");
        fake->answer("/available", 200, kAvailable, "GET");
        // Records each published scan status together with whether the client still reported
        // scanning at that moment.
        QObject::connect(&client, &ApiClient::scanStatusChanged, [this] {
            scanStatuses << client.scanStatus();
            scanningWhenPublished << client.isScanning();
        });
        // Each status read answers the next scripted body; the last one repeats.
        QObject::connect(&client, &ApiClient::statusChanged, [this] {
            // After the n-th status is published, the next read is answered with body n. Past the
            // end of the script, the last scripted answer keeps being served.
            ++statusReads;
            if (statusReads < statuses.size())
                fake->answer("/status", 200, statuses[statusReads], "GET");
        });
    }

    // The first body is answered right away; later bodies are set by the status handler in
    // `SetUp`.
    void script(QList<QByteArray> bodies)
    {
        statuses = std::move(bodies);
        fake->answer("/status", 200, statuses.value(0), "GET");
    }

    // Ten seconds by default. The tests that run all 180 reads pass 30 s.
    bool waitIdle(std::chrono::milliseconds timeout = 10s)
    {
        return FakeEngine::waitUntil([this] { return !client.isScanning(); }, timeout);
    }

    // Declared before `client` for the same reason as in `AddAppEffect`.
    std::unique_ptr<FakeEngine> fake = std::make_unique<FakeEngine>();
    ApiClient client;
    QList<QByteArray> statuses;
    int statusReads = 0;
    QList<std::optional<ScanStatus>> scanStatuses;
    QList<bool> scanningWhenPublished;
};

// The same scan with the pauses the program uses.
class ScanPluginsAtProductionPauses : public ScanPlugins {
protected:
    ScanPluginsAtProductionPauses() : ScanPlugins(ApiClient::Pauses{}) {}
};

TEST_F(ScanPlugins, PressedTwiceSendsOneScanAndRunsOnePoll)
{
    // A single inactive status: the poll reads once, fetches the plug-ins and ends with no scan
    // status kept.
    script({statusJson(false)});
    client.scanPlugins();
    EXPECT_TRUE(client.isScanning());
    EXPECT_FALSE(client.scanStatus().has_value()) << "waiting for the first read";
    // Pressed again while a scan is still running; the expected single scan request shows the
    // second press sent nothing.
    client.scanPlugins();
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(fake->count("/scan"), 1);
    for (const auto& r : fake->requests()) {
        if (r.path == u"/scan")
            EXPECT_EQ(r.body, "{}");
    }
    EXPECT_EQ(fake->count("/status"), 1);
    EXPECT_EQ(fake->count("/available"), 1);
    EXPECT_FALSE(client.scanStatus().has_value());
    EXPECT_EQ(client.availablePlugins().size(), 1);
}

TEST_F(ScanPlugins, FollowsTheScanUntilItIsNoLongerActive)
{
    // The fifth body, an active scan, is never read, because polling stops at the inactive fourth.
    script({statusJson(true, 1), statusJson(std::nullopt), statusJson(true, 2), statusJson(false, 3),
            statusJson(true, 99)});
    client.scanPlugins();
    ASSERT_TRUE(waitIdle());

    // The status without a scan part left the last one in place (no publication).
    ASSERT_EQ(scanStatuses.size(), 4);
    EXPECT_EQ(scanStatuses[0]->found, 1);
    EXPECT_EQ(scanStatuses[1]->found, 2);
    EXPECT_FALSE(scanStatuses[2]->active);
    EXPECT_EQ(scanStatuses[2]->found, 3);
    EXPECT_FALSE(scanStatuses[3].has_value()) << "cleared at the end";
    EXPECT_EQ(scanningWhenPublished, (QList<bool>{true, true, true, true})) << "cleared before the mark";
    EXPECT_EQ(fake->count("/status"), 4) << "no read after the inactive one";
    EXPECT_EQ(fake->paths().last(), "/available");
    EXPECT_TRUE(client.isConnected());
}

TEST_F(ScanPlugins, StatusesWithoutAScanPartRunAllReads)
{
    script({statusJson(std::nullopt)});
    client.scanPlugins();
    ASSERT_TRUE(waitIdle(30s));
    // Every status lacks a scan part, so the poll never sees the scan end and stops only after its
    // 180 reads.
    EXPECT_EQ(fake->count("/status"), 180);
    EXPECT_EQ(scanStatuses.size(), 1) << "only the clearing at the end";
    EXPECT_EQ(fake->count("/available"), 1);
}

TEST_F(ScanPlugins, AnEngineAnsweringGarbageEndsIdleAfterAllReads)
{
    // Earlier plug-ins stay when the final list does not decode either.
    QCoro::waitFor(client.fetchAvailablePlugins());
    ASSERT_EQ(client.availablePlugins().size(), 1);
    // Truncated JSON for both reads: the status never decodes, and neither does the final plug-in
    // list.
    fake->answer("/status", 200, "{\"scan\":", "GET");
    fake->answer("/available", 200, "[{", "GET");
    client.scanPlugins();
    ASSERT_TRUE(waitIdle(30s));
    EXPECT_EQ(fake->count("/status"), 180);
    EXPECT_FALSE(client.status().has_value());
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.availablePlugins().size(), 1);
    EXPECT_FALSE(client.scanStatus().has_value());

    // After giving up, a new scan can be asked for.
    fake->clearScripts();
    fake->answer("/status", 200, statusJson(false), "GET");
    client.scanPlugins();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fake->count("/scan"), 2);
}

TEST_F(ScanPlugins, AnEngineThatIsGoneEndsIdleAfterAllReads)
{
    // With no engine, every status read fails; the poll still ends idle, disconnected and with no
    // scan status.
    fake.reset();
    client.scanPlugins();
    ASSERT_TRUE(waitIdle(30s));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.scanStatus().has_value());
}

TEST_F(ScanPlugins, ThePollDoesNotWaitForTheScanRequest)
{
    script({statusJson(false)});
    // The scan request stays unanswered until `release`. The poll and the plug-in fetch still
    // finish, and releasing at the end lets the held request complete before the fake is
    // destroyed.
    fake->hold("/scan", "POST");
    client.scanPlugins();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(FakeEngine::waitUntil([this] { return fake->held() == 1; }, 2s))
        << "the scan request is still unanswered";
    EXPECT_EQ(fake->count("/scan"), 1);
    EXPECT_EQ(fake->count("/available"), 1);
    fake->release();
}

TEST_F(ScanPluginsAtProductionPauses, StatusReadsAreSpacedByTheScanPauses)
{
    // With production pauses, the first status read comes at least about 500 ms after the press,
    // and the second about 1000 ms after the first.
    script({statusJson(true), statusJson(false)});
    const auto start = std::chrono::steady_clock::now();
    client.scanPlugins();
    ASSERT_TRUE(waitIdle());
    QList<std::chrono::steady_clock::time_point> reads;
    for (const auto& r : fake->requests()) {
        if (r.path == u"/status")
            reads << r.arrival;
    }
    ASSERT_EQ(reads.size(), 2);
    EXPECT_GE(reads[0] - start, kTimerSlack * 500ms);
    EXPECT_GE(reads[1] - reads[0], kTimerSlack * 1000ms);
}

}  // namespace
