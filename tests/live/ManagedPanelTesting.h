// What the tests of the panel under a window manager share: openbox on the
// test's X server (the test is skipped without it) and the demo engine with
// still meters, read once, so only what the test does changes the screen.
#pragma once

#include "LiveTesting.h"

#include "FakeEngine.h"
#include "engine/ApiClient.h"

template<typename Param> class ManagedPanelTest : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        QString error;
        if (!wm.start(error))
            GTEST_SKIP() << error.toStdString();
        engine.answerStatus(QStringLiteral("/meters"), 503);
        ASSERT_TRUE(readEngineState(client));
    }

    WindowManager wm;
    FakeEngine engine{0, true};
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
};
