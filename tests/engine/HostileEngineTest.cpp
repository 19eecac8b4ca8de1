// The client against engines that misbehave on the wire: a connection that
// dies under a change, replies that never end or announce an absurd length,
// and a base path whose encoding must reach the engine as it was written.
#include "FakeEngine.h"
#include "MisbehavingEngine.h"
#include "engine/ApiClient.h"
#include "engine/EngineTransport.h"
#include "support/PlayerApp.h"

#include <QCoroTask>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

struct OnceCase {
    const char* name;
    std::function<QCoro::Task<>(ApiClient&)> run;
    QByteArray method;
    QByteArray path;
};

QCoro::Task<> saveAndForget(ApiClient& client)
{
    co_await client.savePreset(QStringLiteral("Evening"));
}

}  // namespace

// The engine answers the first request on each connection and hangs up on the
// second before replying, so every change after a read meets a dead kept-alive
// connection. An engine must never see a change twice: adding a plug-in or
// saving a preset twice is a different result.
TEST(HostileEngine, AChangeReachesTheEngineOnceWhenItsKeptAliveConnectionDies)
{
    const QList<OnceCase> cases{
        {"bypass", [](ApiClient& c) { return c.bypassPlugin("sys", 0, true); }, "POST", "/bypass"},
        {"addPlugin", [](ApiClient& c) { return c.addPlugin("sys", "Delay", QString("VST3")); }, "POST", "/plugins"},
        {"removePlugin", [](ApiClient& c) { return c.removePlugin("sys", 0); }, "DELETE", "/plugins"},
        {"addAppRoutePlugin",
         [](ApiClient& c) { return c.addAppRoutePlugin("org.example.Player", "Delay", QString("VST3")); }, "POST",
         "/app-routes/plugin/add"},
        {"setAppRoute", [](ApiClient& c) { return c.setAppRoute(player(), "", 1.0, false); }, "POST",
         "/app-routes/set"},
        {"savePreset", saveAndForget, "POST", "/presets/save"},
    };
    for (const OnceCase& row : cases) {
        MisbehavingEngine engine(MisbehavingEngine::Behaviour::HangUpOnSecondRequest);
        ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
        // Reads first, so that an idle kept-alive connection is waiting.
        QCoro::waitFor(client.fetchStatus());
        ASSERT_TRUE(client.isConnected()) << row.name;
        for (int i = 0; i < 3; ++i)
            QCoro::waitFor(row.run(client));
        EXPECT_EQ(engine.count(row.method, row.path), 3) << row.name;
    }
}

TEST(HostileEngine, AChangeWhoseConnectionDiesBeforeTheReplyFailsUnrepeated)
{
    MisbehavingEngine engine(MisbehavingEngine::Behaviour::HangUpAtOnce);
    EngineTransport transport(engine.baseURL());
    EXPECT_FALSE(QCoro::waitFor(transport.post("/record/start", QJsonObject())));
    EXPECT_FALSE(QCoro::waitFor(transport.post("/record/stop", QJsonObject())));
    EXPECT_EQ(engine.count("POST", "/record/start"), 1);
    EXPECT_EQ(engine.count("POST", "/record/stop"), 1);
}

// A change's reply body is never looked at: the status line decides, however
// long the body goes on, and the client stops receiving it.
TEST(HostileEngine, AChangeAnsweredWithAnEndlessBodyCountsByItsStatusAlone)
{
    for (const auto behaviour :
         {MisbehavingEngine::Behaviour::EndlessBody, MisbehavingEngine::Behaviour::HugeContentLength}) {
        MisbehavingEngine engine(behaviour);
        EngineTransport transport(engine.baseURL());
        EXPECT_TRUE(QCoro::waitFor(transport.post("/record/start", QJsonObject())));
        EXPECT_EQ(engine.count("POST", "/record/start"), 1);
        EXPECT_LT(engine.bytesStreamed(), 16 * 1024 * 1024) << "the body was read on and on";
    }
}

// A read's reply has a cap far above any real reply. An endless body fails the
// read once past the cap; a length announced above the cap fails it before
// any of the body is read. (What the engine managed to send includes what
// the sockets buffer, a few MiB at most.)
TEST(HostileEngine, AReadBeyondTheReplyCapFailsAndStopsReceiving)
{
    struct Row {
        const char* name;
        MisbehavingEngine::Behaviour behaviour;
        qint64 mostStreamed;
    };
    const Row rows[] = {
        {"endless", MisbehavingEngine::Behaviour::EndlessBody, 40 * 1024 * 1024},
        {"huge_length", MisbehavingEngine::Behaviour::HugeContentLength, 16 * 1024 * 1024},
    };
    for (const Row& row : rows) {
        MisbehavingEngine engine(row.behaviour);
        EngineTransport transport(engine.baseURL());
        EXPECT_FALSE(QCoro::waitFor(transport.get<QList<AvailablePlugin>>("/available")).has_value()) << row.name;
        EXPECT_LT(engine.bytesStreamed(), row.mostStreamed) << row.name;
    }
}

// Real replies stay far below the cap, however many plug-ins a user has, and
// large ones arrive whole although they are received in portions.
TEST(HostileEngine, LargeRealRepliesArriveWhole)
{
    for (const int plugins : {5'000, 30'000}) {
        QByteArray body = "[";
        for (int i = 0; i < plugins; ++i) {
            body += QStringLiteral(R"({"name":"Plug-in number %1 with a long name","manufacturer":"Maker %2",)"
                                   R"("format":"VST3","category":"Fx|Delay","is_instrument":false},)")
                        .arg(i)
                        .arg(i % 97)
                        .toUtf8();
        }
        body.back() = ']';
        FakeEngine engine;
        engine.answer("/available", 200, body);
        ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
        QCoro::waitFor(client.fetchAvailablePlugins());
        ASSERT_EQ(client.availablePlugins().size(), plugins) << body.size() << " bytes";
        EXPECT_EQ(client.availablePlugins().last().name,
                  QStringLiteral("Plug-in number %1 with a long name").arg(plugins - 1));
    }
}

// An encoded slash in the base path is part of one path segment, not a
// separator: the engine must get the path exactly as configured.
TEST(HostileEngine, BasePathKeepsItsEncodingOnTheWire)
{
    MisbehavingEngine engine(MisbehavingEngine::Behaviour::Demo);
    const QUrl base(engine.baseURL().toString() + "/ok%2Fsub%20dir", QUrl::StrictMode);
    ApiClient client(base, ApiClient::Polling::Off);
    QCoro::waitFor(client.fetchStatus());
    ASSERT_EQ(engine.requests().size(), 1);
    EXPECT_EQ(engine.requests().at(0).target, "/ok%2Fsub%20dir/status");
}
