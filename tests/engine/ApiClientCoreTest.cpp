// The client core against the in-process fake engine: polling, the full
// refresh, failure rules, the base URL and the transport under load.
#include "ApiClient.h"
#include "FakeEngine.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QStringList fullRefreshOrder = {"/status", "/racks", "/plugins", "/devices", "/app-routes",
                                      "/output-priority", "/available", "/presets"};

}  // namespace

TEST(ApiClientCore, FullRefreshReadsEightResourcesInOrder)
{
    FakeEngine engine;
    ApiClient client(engine.baseURL(), ApiClient::Polling::Off);
    client.refreshAll();
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    EXPECT_EQ(engine.paths(), fullRefreshOrder);
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.racks().size(), 2);
    EXPECT_TRUE(client.devices().has_value());
    EXPECT_FALSE(client.availablePlugins().isEmpty());
    EXPECT_FALSE(client.outputPriority().isEmpty());
}

TEST(ApiClientCore, FirstFullRefreshDoesNotWaitForTheFirstTick)
{
    FakeEngine engine;
    QElapsedTimer clock;
    clock.start();
    ApiClient client(engine.baseURL());
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return !client.presets().isEmpty(); }, 2s));
    EXPECT_LT(clock.elapsed(), 700);
    EXPECT_EQ(engine.count("/status"), 1);
}
