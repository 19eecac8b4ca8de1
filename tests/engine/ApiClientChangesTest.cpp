// Every change operation against the in-process engine: the request it sends
// (method, path, exact body bytes) and the re-reads that follow, in order;
// whether the engine accepts, answers 204, refuses with garbage, or is gone.
#include "FakeEngine.h"
#include "engine/ApiClient.h"
#include "support/PlayerApp.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

enum class Engine {
    Accepts,  // 200 to every change
    NoContent,  // 204 to every change: counts as failed
    Refuses,  // 503 with a body that is not JSON, to changes and reads alike
    Unreachable,  // nothing listens any more
};

const char* engineName(Engine e)
{
    switch (e) {
    case Engine::Accepts:
        return "Accepts";
    case Engine::NoContent:
        return "NoContent";
    case Engine::Refuses:
        return "Refuses";
    case Engine::Unreachable:
        return "Unreachable";
    }
    return "?";
}

struct ChangeCase {
    const char* name;
    // Runs the operation to its end; the bool is the result of those that return one.
    std::function<std::optional<bool>(ApiClient&)> run;
    QString method;
    QString path;
    QByteArray body;
    QStringList rereads;  // after the request, in order
    bool rereadOnlyOnSuccess = false;
};

// Wraps an operation whose task yields nothing: the lambda blocks in QCoro::waitFor until the task
// ends and then reports nullopt, so the test checks no outcome. Every check after run() relies on
// the change and its re-reads having been sent by the time the task has ended.
template<typename Call> std::function<std::optional<bool>(ApiClient&)> op(Call call)
{
    return [call](ApiClient& client) -> std::optional<bool> {
        QCoro::waitFor(call(client));
        return std::nullopt;
    };
}

const QList<ChangeCase>& cases()
{
    // Built once on first use, so the index range of the instantiation, the name generator and
    // each test body all see the same rows in the same order. The expected bodies list their keys
    // alphabetically (setGain sends db, rack, stage) because a QJsonObject keeps its keys sorted
    // when written compactly.
    static const QList<ChangeCase> all{
        {"setGain",
         op([](ApiClient& c) { return c.setGain("sys", "out", -3.5); }),
         "POST",
         "/gain",
         R"({"db":-3.5,"rack":"sys","stage":"out"})",
         {"/racks"}},
        {"bypassPlugin",
         op([](ApiClient& c) { return c.bypassPlugin("mic", 2, true); }),
         "POST",
         "/bypass",
         R"({"bypassed":true,"index":2,"rack":"mic"})",
         {"/plugins"}},
        {"bypassRack",
         op([](ApiClient& c) { return c.bypassRack("sys", false); }),
         "POST",
         "/rack-bypass",
         R"({"bypassed":false,"rack":"sys"})",
         {"/racks"}},
        {"removePlugin_isADeleteWithABody",
         op([](ApiClient& c) { return c.removePlugin("sys", 1); }),
         "DELETE",
         "/plugins",
         R"({"index":1,"rack":"sys"})",
         {"/plugins", "/racks"}},
        {"addPlugin",
         op([](ApiClient& c) { return c.addPlugin("sys", "Delay", QString("VST3")); }),
         "POST",
         "/plugins",
         R"({"format":"VST3","name":"Delay","rack":"sys"})",
         {"/plugins", "/racks"}},
        {"addPlugin_withoutFormatHasNoFormatKey",
         op([](ApiClient& c) { return c.addPlugin("mic", "Delay", std::nullopt); }),
         "POST",
         "/plugins",
         R"({"name":"Delay","rack":"mic"})",
         {"/plugins", "/racks"}},
        {"movePlugin",
         op([](ApiClient& c) { return c.movePlugin("sys", 2, 1); }),
         "POST",
         "/plugins/move",
         R"({"from":2,"rack":"sys","to":1})",
         {"/plugins"}},
        {"openPluginEditor_readsNothing",
         op([](ApiClient& c) { return c.openPluginEditor("sys", 0); }),
         "POST",
         "/plugins/edit",
         R"({"index":0,"rack":"sys"})",
         {}},
        {"clearMissingPlugins",
         op([](ApiClient& c) { return c.clearMissingPlugins("mic"); }),
         "POST",
         "/racks/clear-missing",
         R"({"rack":"mic"})",
         {"/racks"}},
        {"setOutputDevice_systemDefault",
         op([](ApiClient& c) { return c.setOutputDevice(""); }),
         "POST",
         "/devices/output",
         R"({"uid":""})",
         {"/status"}},
        {"setTappedPIDs_allApps",
         op([](ApiClient& c) { return c.setTappedPIDs({}); }),
         "POST",
         "/tapped-pids",
         R"({"pids":[]})",
         {"/status"}},
        {"setTappedPIDs_largeIdsStayIntegers",
         op([](ApiClient& c) {
             // 9007199254740993 is one past 2^53, which a double cannot hold exactly. The expected
             // body demands these exact digits, so an encoding through double would fail this row.
             return c.setTappedPIDs({42, 9007199254740993});
         }),
         "POST",
         "/tapped-pids",
         R"({"pids":[42,9007199254740993]})",
         {"/status"}},
        {"setOutputPriority",
         op([](ApiClient& c) {
             // The uids must arrive in the order given, since the expected body is compared byte
             // for byte.
             return c.setOutputPriority({"usb", "built-in"});
         }),
         "POST",
         "/output-priority",
         R"({"uids":["usb","built-in"]})",
         {"/output-priority"}},
        {"fetchOutputPriority_isARead",
         op([](ApiClient& c) { return c.fetchOutputPriority(); }),
         "GET",
         "/output-priority",
         "",
         {}},
        {"setMonitor",
         op([](ApiClient& c) { return c.setMonitor(true); }),
         "POST",
         "/monitor",
         R"({"on":true})",
         {"/status"}},
        {"setMonitorGain",
         op([](ApiClient& c) { return c.setMonitorGain(-12.5); }),
         "POST",
         "/monitor/gain",
         R"({"db":-12.5})",
         {"/status"}},
        {"startRecording",
         op([](ApiClient& c) { return c.startRecording(); }),
         "POST",
         "/record/start",
         "{}",
         {"/status"}},
        {"stopRecording",
         op([](ApiClient& c) { return c.stopRecording(); }),
         "POST",
         "/record/stop",
         "{}",
         {"/status"}},
        {"dumpRetrospective_readsNothing",
         op([](ApiClient& c) { return c.dumpRetrospective(); }),
         "POST",
         "/retrospective/dump",
         "{}",
         {}},
        {"setHostTempo",
         op([](ApiClient& c) { return c.setHostTempo(96.5); }),
         "POST",
         "/tempo",
         R"({"bpm":96.5})",
         {"/status"}},
        {"installVirtualMic",
         op([](ApiClient& c) { return c.installVirtualMic(); }),
         "POST",
         "/virtual-mic/install",
         "{}",
         {"/status"}},
        {"openPermissions_readsNothing",
         op([](ApiClient& c) { return c.openPermissions(); }),
         "POST",
         "/open-permissions",
         "{}",
         {}},
        {"setAppRoute_rereadsOnlyAfterSuccess",
         op([](ApiClient& c) { return c.setAppRoute(player(), "", 0.5, true); }),
         "POST",
         "/app-routes/set",
         R"({"bundle_id":"org.example.Player","muted":true,"name":"Player","output_uid":"","pid":4242,)"
         R"("pids":[4242,4243],"volume":0.5})",
         {"/app-routes"},
         true},
        {"removeAppRoute",
         op([](ApiClient& c) { return c.removeAppRoute("org.example.Player"); }),
         "POST",
         "/app-routes/remove",
         R"({"bundle_id":"org.example.Player"})",
         {"/app-routes"}},
        {"addAppRoutePlugin",
         op([](ApiClient& c) { return c.addAppRoutePlugin("org.example.Player", "Delay", QString("LV2")); }),
         "POST",
         "/app-routes/plugin/add",
         R"({"bundle_id":"org.example.Player","format":"LV2","name":"Delay"})",
         {"/app-routes"}},
        {"addAppRoutePlugin_withoutFormatHasNoFormatKey",
         op([](ApiClient& c) { return c.addAppRoutePlugin("org.example.Player", "Delay", std::nullopt); }),
         "POST",
         "/app-routes/plugin/add",
         R"({"bundle_id":"org.example.Player","name":"Delay"})",
         {"/app-routes"}},
        {"removeAppRoutePlugin",
         op([](ApiClient& c) { return c.removeAppRoutePlugin("org.example.Player", 3); }),
         "POST",
         "/app-routes/plugin/remove",
         R"({"bundle_id":"org.example.Player","index":3})",
         {"/app-routes"}},
        {"setAllAppRoutesMuted",
         op([](ApiClient& c) { return c.setAllAppRoutesMuted(true); }),
         "POST",
         "/app-routes/mute-all",
         R"({"muted":true})",
         {"/app-routes"}},
        {"savePreset_returnsTheOutcomeAfterItsReread",
         [](ApiClient& c) -> std::optional<bool> { return QCoro::waitFor(c.savePreset("Evening")); },
         "POST",
         "/presets/save",
         R"({"name":"Evening"})",
         {"/presets"}},
        {"loadPreset",
         op([](ApiClient& c) { return c.loadPreset("Evening"); }),
         "POST",
         "/presets/load",
         R"({"name":"Evening"})",
         {"/plugins", "/racks", "/status"}},
        {"fetchAvailablePlugins_isARead",
         op([](ApiClient& c) { return c.fetchAvailablePlugins(); }),
         "GET",
         "/available",
         "",
         {}},
    };
    return all;
}

// Every list the client publishes, compared as a whole through the defaulted ==, so that one
// comparison proves a failed re-read or a plain read left all of them as they were.
struct Snapshot {
    QList<RackInfo> racks;
    QList<PluginInfo> plugins;
    QList<AppRouteInfo> appRoutes;
    QList<QString> outputPriority;
    QList<AvailablePlugin> availablePlugins;
    QList<QString> presets;
    bool operator==(const Snapshot&) const = default;

    // Aggregate initialisation fills the members in declaration order, so the getters here must
    // stay in the same order as the fields above.
    static Snapshot of(const ApiClient& c)
    {
        return {c.racks(), c.plugins(), c.appRoutes(), c.outputPriority(), c.availablePlugins(), c.presets()};
    }
};

// A port nothing listens on any more (stopping an engine takes a while, so once).
QUrl unreachableURL()
{
    // The lambda runs only on first use: it starts an engine, takes its URL and destroys it when
    // the lambda returns. Every Unreachable case then reuses that one URL.
    static const QUrl url = [] {
        FakeEngine gone;
        return gone.baseURL();
    }();
    return url;
}

// Each parameter is a row index into cases() paired with one way the engine answers.
class ChangeOperations : public ::testing::TestWithParam<std::tuple<int, Engine>> {};

TEST_P(ChangeOperations, SendOneRequestThenTheirRereads)
{
    const ChangeCase& c = cases()[std::get<0>(GetParam())];
    const Engine engine = std::get<1>(GetParam());
    // Only the two GET rows are reads; for them the final check is that reading an unchanged
    // engine alters nothing.
    const bool isRead = c.method == u"GET";

    // Stays null for Unreachable, and the client then points at the port nobody listens on; every
    // check on recorded requests is skipped in that case.
    std::unique_ptr<FakeEngine> fake;
    if (engine != Engine::Unreachable) {
        fake = std::make_unique<FakeEngine>();
        ASSERT_TRUE(fake->isListening());
    }
    ApiClient client(fake ? fake->baseURL() : unreachableURL(), ApiClient::Polling::Off);

    // Known state first, so that failed re-reads can be seen to keep it.
    if (fake) {
        // Waiting until /presets was read once, with presets present, means the full refresh has
        // finished, because /presets is its last read. Only then does the snapshot below hold real
        // data.
        client.refreshAll();
        ASSERT_TRUE(
            FakeEngine::waitUntil([&] { return fake->count("/presets") == 1 && !client.presets().isEmpty(); }, 5s));
        ASSERT_FALSE(client.availablePlugins().isEmpty());
        // Cleared so that requests[0] is the operation under test and everything after it is its
        // re-reads.
        fake->clearRequests();
    }
    const Snapshot before = Snapshot::of(client);

    switch (engine) {
    case Engine::Accepts:
        // The overrides match every path but only POST and DELETE, so GET re-reads keep the fake's
        // normal replies. With Accepts and NoContent alike, the re-reads therefore succeed.
        fake->answer("*", 200, "{}", "POST");
        fake->answer("*", 200, "{}", "DELETE");
        break;
    case Engine::NoContent:
        fake->answer("*", 204, "", "POST");
        fake->answer("*", 204, "", "DELETE");
        break;
    case Engine::Refuses:
        // No method is given, so the 503 with a non-JSON body also hits every re-read and GET row.
        fake->answer("*", 503, "engine is busy");
        break;
    case Engine::Unreachable:
        break;
    }

    const std::optional<bool> result = c.run(client);

    const bool changeSucceeded = engine == Engine::Accepts;
    // savePreset is the only row that returns a bool, and the bool is true only for Accepts; a 204
    // counts as failed, like the refusals.
    if (c.path == u"/presets/save") {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, changeSucceeded);
    }

    if (fake) {
        const QList<FakeEngine::Request> requests = fake->requests();
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].body, c.body);

        QStringList expected = c.rereads;
        // Only setAppRoute has the flag: after a 204 or a 503 it must not re-read at all. Every
        // other row is expected to send its re-reads even when the change failed.
        if (c.rereadOnlyOnSuccess && !changeSucceeded)
            expected.clear();
        QStringList rereads;
        // From the second request on, each one must be a GET without a body. Collecting their
        // paths then lets order and count be compared in one step; for loadPreset, for example,
        // that is /plugins, /racks, /status.
        for (qsizetype i = 1; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].method, "GET") << requests[i].path.toStdString();
            EXPECT_TRUE(requests[i].body.isEmpty());
            rereads << requests[i].path;
        }
        EXPECT_EQ(rereads, expected);
    }

    // A read that fails keeps what was known; only the status goes away.
    const bool readsFail = engine == Engine::Refuses || engine == Engine::Unreachable;
    if (readsFail) {
        EXPECT_EQ(Snapshot::of(client), before);
        // A failed /status re-read drops the status and the connected state, while the snapshot
        // above stays as it was.
        if (c.rereads.contains("/status")) {
            EXPECT_FALSE(client.status().has_value());
            EXPECT_FALSE(client.isConnected());
        }
    } else if (c.rereads.contains("/status") && !(c.rereadOnlyOnSuccess && !changeSucceeded)) {
        EXPECT_TRUE(client.status().has_value());
        EXPECT_TRUE(client.isConnected());
    }
    if (isRead && !readsFail)
        EXPECT_EQ(Snapshot::of(client), before) << "reading unchanged engine state changes nothing";
}

// Every row is crossed with all four engine behaviours, and the name generator gives each instance
// a name such as setGain_Accepts.
INSTANTIATE_TEST_SUITE_P(Table, ChangeOperations,
                         ::testing::Combine(::testing::Range(0, int(cases().size())),
                                            ::testing::Values(Engine::Accepts, Engine::NoContent, Engine::Refuses,
                                                              Engine::Unreachable)),
                         [](const auto& info) {
                             // Instance names must be unique and valid test names, so the row
                             // names in the table must be unique identifiers.
                             return std::string(cases()[std::get<0>(info.param)].name) + "_" +
                                 engineName(std::get<1>(info.param));
                         });

// Replies are set explicitly here, so that each published copy can be compared with exact values
// rather than the fake's defaults.
TEST(ChangeOperations, RereadsReplaceThePublishedCopies)
{
    FakeEngine fake;
    ApiClient client(fake.baseURL(), ApiClient::Polling::Off);
    fake.answer("/output-priority", 200, R"({"uids":["usb","built-in"]})", "GET");
    fake.answer("/available", 200,
                R"([{"name":"Delay","manufacturer":"Acme","format":"VST3","category":"Fx","is_instrument":false}])",
                "GET");
    fake.answer("/presets", 200, R"({"presets":["default","Evening"]})", "GET");
    fake.answer("/presets/save", 200, "{}", "POST");

    QCoro::waitFor(client.fetchOutputPriority());
    EXPECT_EQ(client.outputPriority(), (QList<QString>{"usb", "built-in"}));
    QCoro::waitFor(client.fetchAvailablePlugins());
    ASSERT_EQ(client.availablePlugins().size(), 1);
    // The id joins name and format, so Delay with VST3 gives Delay-VST3.
    EXPECT_EQ(client.availablePlugins()[0].id(), "Delay-VST3");
    // The outcome is true, and once the call has ended the presets already hold the re-read list,
    // so the bool is given only after the re-read.
    EXPECT_TRUE(QCoro::waitFor(client.savePreset("Evening")));
    EXPECT_EQ(client.presets(), (QList<QString>{"default", "Evening"}));

    // A reply that does not decode keeps the list.
    fake.answer("/available", 200, R"([{"name":"Delay"}])", "GET");
    QCoro::waitFor(client.fetchAvailablePlugins());
    EXPECT_EQ(client.availablePlugins().size(), 1);
}

}  // namespace
