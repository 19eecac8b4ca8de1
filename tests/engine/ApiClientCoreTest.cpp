// The client core against the in-process fake engine: polling, the full
// refresh, failure rules, the base URL and the transport under load.
#include "FakeEngine.h"
#include "engine/ApiClient.h"
#include "engine/EngineTransport.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;

namespace {

// The exact order of the full refresh. Tests wait for /presets because it comes last, and compare
// the whole recorded path list against this one.
const QStringList fullRefreshOrder = {"/status",     "/racks",           "/plugins",   "/devices",
                                      "/app-routes", "/output-priority", "/available", "/presets"};

// Outcome of one awaited request, filled in by the coroutines below.
struct Outcome {
    // Set only by the coroutine's final assignment, so false means the awaited request has not
    // ended yet.
    bool finished = false;
    bool succeeded = false;
    // Measured from before the await to after it, so it includes any time the request spent queued
    // behind others.
    qint64 elapsedMs = 0;
    bool ended = false;  // the waiting coroutine's frame is gone, finished or not
};

// Marks its coroutine's end, however the coroutine ends.
struct EndMark {
    // Held by reference, so the destructor writes into the caller's Outcome when the coroutine
    // frame is destroyed, whether or not the body ran to its end.
    Outcome& outcome;
    ~EndMark() { outcome.ended = true; }
};

// One status read of the client's; it succeeded when the client holds a status
// afterwards. A client destroyed meanwhile ends it unfinished.
QCoro::Task<> readStatus(ApiClient& client, Outcome& outcome)
{
    const EndMark mark{outcome};
    QElapsedTimer clock;
    clock.start();
    co_await client.fetchStatus();
    // The braces reset ended to false, but the EndMark declared above is destroyed after this line
    // and sets it back to true.
    outcome = {true, client.status().has_value(), clock.elapsed()};
}

// Awaits a status read and then touches nothing of the client.
QCoro::Task<> awaitStatus(ApiClient& client, Outcome& outcome)
{
    const EndMark mark{outcome};
    co_await client.fetchStatus();
    outcome.finished = true;
}

// Unlike the readers above, this has no EndMark; it only records whether the transport reported
// success, and how long that took.
QCoro::Task<> postTo(EngineTransport& transport, QString path, QJsonObject body, QString method, Outcome& outcome)
{
    QElapsedTimer clock;
    clock.start();
    const bool ok = co_await transport.post(std::move(path), std::move(body), std::move(method));
    outcome = {true, ok, clock.elapsed()};
}

// True only when every resource of the full refresh has arrived and the status read left the
// client connected; meters are not part of it.
bool fullyLoaded(const ApiClient& client)
{
    return client.isConnected() && !client.racks().isEmpty() && !client.plugins().isEmpty() &&
        client.devices().has_value() && !client.appRoutes().isEmpty() && !client.outputPriority().isEmpty() &&
        !client.availablePlugins().isEmpty() && !client.presets().isEmpty();
}

// Sets or clears LUDWELL_API_URL for one scope.
class EnvironmentValue {
public:
    // nullptr unsets the variable rather than setting it empty, so the unset and empty rows are
    // tested apart. The destructor always unsets, whatever value was there before.
    explicit EnvironmentValue(const char* value)
    {
        if (value)
            qputenv("LUDWELL_API_URL", value);
        else
            qunsetenv("LUDWELL_API_URL");
    }
    ~EnvironmentValue() { qunsetenv("LUDWELL_API_URL"); }
};

}  // namespace

// With polling off, nothing but this one refresh reaches the engine, so the recorded paths must
// equal the eight in order, with no extras.
TEST(ApiClientCore, FullRefreshReadsEightResourcesInOrder)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    EXPECT_EQ(engine.paths(), fullRefreshOrder);
    EXPECT_TRUE(fullyLoaded(client));
}

// A 503 with a non-JSON body for /status must not stop the later seven reads, yet it still leaves
// the client disconnected with no status.
TEST(ApiClientCore, FullRefreshGoesOnAfterAFailedStatusRead)
{
    FakeEngine engine;
    engine.answer("/status", 503, "not json");
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    EXPECT_EQ(engine.paths(), fullRefreshOrder);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.status().has_value());
}

// Built with polling on. Presets arriving well before 900 ms, after exactly one /status read,
// shows the constructor refreshes at once instead of waiting for the one-second tick.
TEST(ApiClientCore, FirstFullRefreshDoesNotWaitForTheFirstTick)
{
    FakeEngine engine;
    QElapsedTimer clock;
    clock.start();
    ApiClient client(engine.baseURL());
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    EXPECT_LT(clock.elapsed(), 900) << "the first tick comes after 1 s";
    EXPECT_EQ(engine.count("/status"), 1);
}

TEST(ApiClientCore, MetersAndRoutesArePolledThirtyAndTenTimesASecond)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL());
    // The timers as configured, exactly (1/30 s is 33 ms to the millisecond;
    // 20 a second would be 50): what rates they achieve on a busy machine is
    // for the engine benchmark to measure, not for a timed test.
    QList<std::pair<int, bool>> timers;  // interval, single shot
    // Only the client's own active timers are taken; sorting by interval makes the comparison
    // independent of creation order.
    for (const QTimer* timer : client.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (timer->isActive())
            timers.append({timer->interval(), timer->isSingleShot()});
    std::sort(timers.begin(), timers.end());
    EXPECT_EQ(timers, (QList<std::pair<int, bool>>{{33, true}, {100, false}, {1000, false}}))
        << "meters re-armed on a 1/30 s schedule, routes every 100 ms, full refresh every second";
    // At least three meter reads prove the single-shot timer is re-armed after each read rather
    // than firing once.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.count("/meters") >= 3 && client.meters(); }, 10s));
}

// The second refresh returns the same two racks, yet it must notify again, and each observer must
// read the new value from inside the signal.
TEST(ApiClientCore, EveryAssignmentNotifiesAndObserversSeeTheNewValue)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    QList<qsizetype> seen;
    QObject::connect(&client, &ApiClient::racksChanged, [&] { seen.append(client.racks().size()); });
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return seen.size() == 1 && !client.presets().isEmpty(); }, 2s));
    client.refreshAll();  // the same racks again
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return seen.size() == 2; }, 2s));
    EXPECT_EQ(seen, (QList<qsizetype>{2, 2}));
}

// The full refresh re-reads the available plug-ins every second; decoding
// thousands of unchanged entries each time would cost a sixth of the panel's time.
TEST(ApiClientCore, AnUnchangedReplyIsNotDecodedAgainButStillNotifies)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    int notified = 0;
    QObject::connect(&client, &ApiClient::availablePluginsChanged, [&] { ++notified; });
    // Each call starts one read without awaiting it and waits until the notification count reaches
    // the expected total.
    auto readAvailable = [&](int expectedNotifications) {
        client.fetchAvailablePlugins();
        return FakeEngine::waitUntil([&] { return notified == expectedNotifications; }, 2s);
    };
    ASSERT_TRUE(readAvailable(1));
    const QList<AvailablePlugin> first = client.availablePlugins();

    ASSERT_TRUE(readAvailable(2)) << "the same bytes still notify";
    // Equal constData means the list shares the buffer decoded the first time, rather than holding
    // a fresh decode of the same bytes.
    EXPECT_EQ(client.availablePlugins().constData(), first.constData()) << "the value decoded last time, shared";

    // Changes the engine's state so that the next reply lists 11 plug-ins, as the check below
    // expects.
    engine.state().pad(11, -1, 0);
    ASSERT_TRUE(readAvailable(3));
    EXPECT_EQ(client.availablePlugins().size(), 11) << "other bytes are decoded afresh";
    EXPECT_NE(client.availablePlugins().constData(), first.constData());

    // A name that is a number does not decode, so this reply must be rejected.
    engine.answer(QStringLiteral("/available"), 200, "[{\"name\": 1}]");
    client.fetchAvailablePlugins();
    // Four /available reads in all; the short wait after it leaves room for a notification that
    // must not come.
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return engine.count(QStringLiteral("/available")) == 4; }, 2s));
    QTest::qWait(50);
    EXPECT_EQ(notified, 3) << "a reply that does not decode still assigns nothing";
    EXPECT_EQ(client.availablePlugins().size(), 11);
}

// Every resource of the full refresh, read again with the same bytes: the
// value decoded last time comes back (its data shared, not decoded again), and
// it is still assigned and notified each time. (The routes carry the moving
// meters, so their bytes differ from one read to the next.)
TEST(ApiClientCore, EveryUnchangedResourceIsAssignedAgainFromTheValueDecodedLast)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    struct Resource {
        const char* path;
        void (ApiClient::*changed)();
        // Comparing these pointers across two refreshes shows whether the second value shares the
        // first one's data.
        std::function<const void*()> data;  // where the value's first string or list lives
    };
    const Resource resources[] = {
        {"/status", &ApiClient::statusChanged,
         [&]() -> const void* { return client.status() ? client.status()->status.constData() : nullptr; }},
        {"/racks", &ApiClient::racksChanged, [&]() -> const void* { return client.racks().constData(); }},
        {"/plugins", &ApiClient::pluginsChanged, [&]() -> const void* { return client.plugins().constData(); }},
        {"/devices", &ApiClient::devicesChanged,
         [&]() -> const void* { return client.devices() ? client.devices()->devices.constData() : nullptr; }},
        {"/output-priority", &ApiClient::outputPriorityChanged,
         [&]() -> const void* { return client.outputPriority().constData(); }},
        {"/available", &ApiClient::availablePluginsChanged,
         [&]() -> const void* { return client.availablePlugins().constData(); }},
        {"/presets", &ApiClient::presetsChanged, [&]() -> const void* { return client.presets().constData(); }},
    };
    std::vector<int> notified(std::size(resources), 0);
    for (std::size_t i = 0; i < std::size(resources); ++i)
        QObject::connect(&client, resources[i].changed, [&notified, i] { ++notified[i]; });
    auto refresh = [&](int times) {
        client.refreshAll();
        // The last entry, /presets, is read last, so its count reaching the target means the whole
        // refresh has ended.
        return FakeEngine::waitUntil([&] { return notified.back() == times; }, 2s);
    };
    ASSERT_TRUE(refresh(1));
    std::vector<const void*> first;
    for (const Resource& resource : resources)
        first.push_back(resource.data());

    ASSERT_TRUE(refresh(2));
    for (std::size_t i = 0; i < std::size(resources); ++i) {
        SCOPED_TRACE(resources[i].path);
        EXPECT_EQ(notified[i], 2) << "assigned and notified again";
        // A null here would mean the resource never arrived, and the equality check below would
        // then pass without proving anything.
        EXPECT_NE(first[i], nullptr);
        EXPECT_EQ(resources[i].data(), first[i]) << "the value decoded last time";
    }
}

// Polling stays on, so a later tick re-reads /status against the changed reply without the test
// asking.
TEST(ApiClientCore, FailedStatusReadEmptiesStatusButKeepsEverythingElse)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL());
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return fullyLoaded(client) && client.meters(); }, 3s));
    const auto racks = client.racks();
    const auto presets = client.presets();

    // A status lacking required keys counts like no reply at all.
    engine.answer("/status", 200, R"({"running":true})");
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.isConnected(); }, 2s));
    EXPECT_FALSE(client.status().has_value());
    EXPECT_EQ(client.racks(), racks);
    EXPECT_EQ(client.presets(), presets);
    EXPECT_FALSE(client.plugins().isEmpty());
    EXPECT_TRUE(client.devices().has_value());
    EXPECT_FALSE(client.appRoutes().isEmpty());
    // Meters come from their own polling and must also survive the lost status.
    EXPECT_TRUE(client.meters().has_value());
}

// The 500 status is ignored because the body decodes, so the single rack is published with its
// fields.
TEST(ApiClientCore, ErrorStatusWithAValidBodyIsAccepted)
{
    FakeEngine engine;
    engine.answer("/racks", 500,
                  R"([{"id":"only","bypassed":true,"input_gain_db":1,"output_gain_db":2,"num_plugins":0}])");
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.racks().isEmpty(); }, 2s));
    EXPECT_EQ(client.racks().at(0).id, "only");
    EXPECT_TRUE(client.racks().at(0).bypassed);
}

TEST(ApiClientCore, ChangeSucceedsOnlyOnStatus200)
{
    struct Row {
        int status;
        bool expected;
    };
    // Only 200 counts as success; 201 and 204 fail even though they are success codes in HTTP.
    for (const Row row : {Row{200, true}, Row{201, false}, Row{204, false}, Row{400, false}, Row{500, false}}) {
        FakeEngine engine;
        engine.answer("/gain", row.status, "{}");
        EngineTransport transport(engine.baseURL());
        Outcome outcome;
        QJsonObject body;
        body.insert("rack", "sys");
        body.insert("db", -3.5);
        body.insert("pids", QJsonArray{1, 2});
        // Not awaited: the coroutine runs until its first suspension, and the event loop inside
        // waitUntil drives it to the end.
        postTo(transport, "/gain", body, "POST", outcome);
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return outcome.finished; }, 6s));
        EXPECT_EQ(outcome.succeeded, row.expected) << "HTTP " << row.status;

        const auto requests = engine.requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].contentType, "application/json");
        // Keys come out sorted and the array stays as integers, whatever order they were inserted
        // in.
        EXPECT_EQ(requests[0].body, R"({"db":-3.5,"pids":[1,2],"rack":"sys"})");
    }
}

// The three posts are started together and run concurrently; they are told apart by path
// afterwards.
TEST(ApiClientCore, ChangeBodiesAndMethods)
{
    FakeEngine engine;
    EngineTransport transport(engine.baseURL());
    Outcome empty, removal, unsendable;
    postTo(transport, "/record/start", QJsonObject(), "POST", empty);
    QJsonObject which;
    which.insert("rack", "sys");
    which.insert("index", 0);
    postTo(transport, "/plugins", which, "DELETE", removal);
    QJsonObject nan;
    // NaN has no JSON form. The request still reaches the engine, but with an empty body, and it
    // fails.
    nan.insert("db", std::nan(""));
    postTo(transport, "/monitor/gain", nan, "POST", unsendable);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return empty.finished && removal.finished && unsendable.finished; }, 6s));
    EXPECT_TRUE(empty.succeeded);
    EXPECT_TRUE(removal.succeeded);
    EXPECT_FALSE(unsendable.succeeded) << "the engine refuses a change without a body";

    // Keyed by path, since the three requests can reach the engine in any order.
    QMap<QString, FakeEngine::Request> byPath;
    for (const auto& r : engine.requests())
        byPath.insert(r.path, r);
    EXPECT_EQ(byPath["/record/start"].body, "{}");
    EXPECT_EQ(byPath["/plugins"].method, "DELETE");
    EXPECT_EQ(byPath["/plugins"].body, R"({"index":0,"rack":"sys"})");
    EXPECT_EQ(byPath["/monitor/gain"].body, "") << "a number JSON cannot carry is never sent as null";
}

TEST(ApiClientCore, ChangeToAnEngineThatIsDownFails)
{
    quint16 port = 0;
    {
        // Only the port of an engine destroyed at the end of this block is kept, so nothing
        // listens on it.
        FakeEngine gone;
        port = gone.port();
    }
    EngineTransport transport(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    Outcome outcome;
    postTo(transport, "/record/stop", QJsonObject(), "POST", outcome);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return outcome.finished; }, 6s));
    EXPECT_FALSE(outcome.succeeded);
}

TEST(ApiClientCore, BaseURLFromTheEnvironment)
{
    struct Row {
        const char* value;
        const char* expected;
    };
    // Unset, empty, malformed or relative values all fall back to the default; only absolute http
    // URLs, including ones with a path, are used as given.
    const Row rows[] = {
        {nullptr, "http://127.0.0.1:17841"},
        {"", "http://127.0.0.1:17841"},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
        {"http://localhost:9000/api", "http://localhost:9000/api"},
        {"not a url", "http://127.0.0.1:17841"},
        {"http://exa mple.com:80", "http://127.0.0.1:17841"},
        {"http://[::1", "http://127.0.0.1:17841"},
        {"/just/a/path", "http://127.0.0.1:17841"},
    };
    for (const Row& row : rows) {
        // Declared inside the loop, so each row sets the variable and unsets it again before the
        // next row.
        EnvironmentValue env(row.value);
        EXPECT_EQ(ApiClient::baseURLFromEnvironment().toString(), QString(row.expected))
            << (row.value ? row.value : "(unset)");
    }
}

TEST(ApiClientCore, RequestPathsGoBelowTheBasePath)
{
    struct Row {
        const char* base;
        const char* expected;
    };
    const Row rows[] = {
        {"http://127.0.0.1:17841", "http://127.0.0.1:17841/status"},
        {"http://127.0.0.1:17841/", "http://127.0.0.1:17841/status"},
        {"http://127.0.0.1:9000/api", "http://127.0.0.1:9000/api/status"},
        {"http://127.0.0.1:9000/api/", "http://127.0.0.1:9000/api/status"},
        {"http://127.0.0.1:9000/a/b", "http://127.0.0.1:9000/a/b/status"},
        // Escapes in the base path stay as written: an escaped slash is no separator.
        {"http://127.0.0.1:9000/ok%2Fsub", "http://127.0.0.1:9000/ok%2Fsub/status"},
        {"http://127.0.0.1:9000/ok%2Fsub/", "http://127.0.0.1:9000/ok%2Fsub/status"},
        {"http://127.0.0.1:9000/a%20b/c%25d", "http://127.0.0.1:9000/a%20b/c%25d/status"},
    };
    for (const Row& row : rows) {
        // Parsed in StrictMode, so the escapes in the base stay as written; the request path is
        // appended after the base path, with any trailing slash dropped first.
        EXPECT_EQ(EngineTransport::requestURL(QUrl(row.base, QUrl::StrictMode), "/status").toEncoded(),
                  QByteArray(row.expected))
            << row.base;
    }

    // The same rule through a real client: the engine sees every path below /api.
    FakeEngine engine;
    QUrl base = engine.baseURL();
    base.setPath("/api");
    ApiClient client(base, ApiClient::Polling::Off);
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.count("/api/presets") == 1; }, 2s));
    EXPECT_EQ(engine.paths().first(), "/api/status");
}

TEST(ApiClientCore, EngineStartingLateFillsEveryPropertyWithinASecond)
{
    quint16 port = 0;
    {
        FakeEngine probe;
        port = probe.port();
    }
    ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    // Spins the event loop for 500 ms while the client's first reads fail against the closed port.
    FakeEngine::waitUntil([] { return false; }, 500ms);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.status().has_value());
    EXPECT_TRUE(client.racks().isEmpty());
    EXPECT_FALSE(client.meters().has_value());
    EXPECT_FALSE(client.devices().has_value());

    // Opens the fake on the very port the client is already polling; the one-second full refresh
    // must fill everything within 1.5 s.
    FakeEngine engine(port);
    ASSERT_TRUE(engine.isListening());
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return fullyLoaded(client); }, 1500ms));
}

TEST(ApiClientCore, SlowEngineAnswersAHundredReadsInFlightAtOnce)
{
    FakeEngine engine;
    // Every reply is delayed by 1200 ms, so reads that waited for one another would push the
    // elapsed times far past the bound below.
    engine.answerAfter("*", 1200ms);
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    std::vector<Outcome> outcomes(100);
    for (Outcome& outcome : outcomes)
        readStatus(client, outcome);
    const auto allDone = [&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.finished; });
    };
    ASSERT_TRUE(FakeEngine::waitUntil(allDone, 4s));
    for (const Outcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_LT(outcome.elapsedMs, 2900) << "no read may wait for another";
    }
    EXPECT_EQ(engine.count("/status"), 100);
}

TEST(ApiClientCore, HungEngineReadsEndAfterThreeSecondsChangesAfterFive)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL());
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return fullyLoaded(client); }, 2s));

    // Every request from here on is held without a reply; the read gives up near 3 s and the
    // change near 5 s, each within 600 ms.
    engine.hold("*");
    EngineTransport transport(engine.baseURL());
    Outcome read, change;
    readStatus(client, read);
    postTo(transport, "/record/start", QJsonObject(), "POST", change);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return read.finished && change.finished; }, 7s));
    EXPECT_FALSE(read.succeeded);
    EXPECT_FALSE(change.succeeded);
    EXPECT_NEAR(read.elapsedMs, 3000, 600);
    EXPECT_NEAR(change.elapsedMs, 5000, 600);
    EXPECT_FALSE(client.isConnected());
    // Timed-out reads keep the racks already known; only the connection state drops.
    EXPECT_FALSE(client.racks().isEmpty());

    engine.release();
    // After release, the next polling tick reconnects within 1.5 s.
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return client.isConnected(); }, 1500ms));
}

TEST(ApiClientCore, DestroyingTheClientWithRequestsInFlightEndsItsOperationsUntouched)
{
    FakeEngine engine;
    engine.hold("*");
    Outcome outcome;
    // On the heap, so that a touch of the destroyed client is a use after
    // free the sanitized build reports. Polling: the full refresh, the meter
    // and route reads are in flight beside the read awaited here.
    auto client = std::make_unique<ApiClient>(engine.baseURL());
    awaitStatus(*client, outcome);
    // At least five held requests means the refresh, meter and route reads are stuck beside the
    // awaited one before the client is destroyed.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.held() >= 5; }, 2s));
    client.reset();
    // The destroyed transport fails the held requests from the event loop;
    // the client's operations end there without a step that touches it, and
    // the caller, who is no part of the client, goes on as after a failed read.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return outcome.ended; }, 1s));
    // finished is true, so the coroutine was resumed after the client was gone and ran its
    // remaining step.
    EXPECT_TRUE(outcome.finished);
    engine.release();
}

TEST(FakeEngineFixture, StopsPromptlyWhileAClientKeepsItsConnectionsOpen)
{
    auto engine = std::make_unique<FakeEngine>();
    ApiClient client(engine->baseURL(), ApiClient::Polling::Off);
    client.refreshAll();  // leaves an idle kept-alive connection behind
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    QElapsedTimer clock;
    clock.start();
    // Destroying the engine must take under a second, despite the kept-alive connection the client
    // still holds.
    engine.reset();
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(ApiClientCore, ReadsSucceedAfterTheEngineClosedIdleConnections)
{
    FakeEngine engine;  // closes connections idle for 2 s
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    // Waits past the fake's two-second idle limit, so the client's kept-alive connection has been
    // closed by the time it next reads.
    FakeEngine::waitUntil([] { return false; }, 2500ms);
    // A new preset makes the re-read visible, so only a read that really succeeded on a new
    // connection passes.
    engine.state().edit([](DemoEngine& e) { e.presets.push_back({"After the pause", {}}); });
    client.refreshAll();
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return client.presets().contains("After the pause"); }, 2s));
}

namespace {

// A waiter that, once resumed, waits for another reply in a nested event
// loop (as a modal menu opened from a change handler would).
QCoro::Task<> readThenWaitNested(ApiClient& client, Outcome& outcome)
{
    // Once this resumes, the nested waitUntil spins the event loop from inside a waiter that has
    // just been resumed.
    co_await client.fetchStatus();
    Outcome inner;
    readStatus(client, inner);
    FakeEngine::waitUntil([&] { return inner.finished; }, 3s);
    // Copies the inner read's outcome, so elapsedMs below covers only the nested read.
    outcome = inner;
}

}  // namespace

TEST(ApiClientCore, ResumedWaiterMaySpinANestedEventLoop)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    Outcome outcome;
    readThenWaitNested(client, outcome);
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return outcome.finished; }, 4s));
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_LT(outcome.elapsedMs, 1000);
}
