// What the view tests share: an in-process fake engine with a client that does
// not poll (each test reads what it needs), waits for the engine's requests
// and their bodies, and real mouse clicks on widgets shown offscreen.
//
// Waiting: a positive check waits for its own condition (EXPECT_EVENTUALLY_*),
// never for a fixed time, so a loaded machine neither fails it nor lets it pass
// before the thing happened. A fixed pause (settle) is only for checks that
// something does not happen.
#pragma once

#include "FakeEngine.h"
#include "engine/ApiClient.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// How long a positive check waits for its condition. Generous: a check that
// holds returns at once, and only a failing one waits this long.
inline constexpr std::chrono::milliseconds kEventually = 10s;

// Spins the event loop until `condition` holds or `timeout` passes; answers
// whether it holds. Objects whose deletion was deferred are deleted on the
// way, as they would be back in the main loop (a nested loop skips them).
template<typename Condition> bool eventually(Condition&& condition, std::chrono::milliseconds timeout = kEventually)
{
    return FakeEngine::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return bool(condition());
        },
        timeout);
}

// Checks that hold once the event loop has let the condition come true (or the
// wait ran out); on failure they report like their plain counterparts, and
// take a streamed message the same way.
#define HARMOVA_AFTER_WAITING_FOR(condition)                                                                           \
    switch (0)                                                                                                         \
    case 0:                                                                                                            \
    default:                                                                                                           \
        if (eventually([&] { return bool(condition); }); false)                                                        \
            ;                                                                                                          \
        else
#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                                         \
    HARMOVA_AFTER_WAITING_FOR((actual) == (expected)) EXPECT_EQ(actual, expected)
#define ASSERT_EVENTUALLY_EQ(actual, expected)                                                                         \
    HARMOVA_AFTER_WAITING_FOR((actual) == (expected)) ASSERT_EQ(actual, expected)
#define EXPECT_EVENTUALLY_TRUE(condition) HARMOVA_AFTER_WAITING_FOR(condition) EXPECT_TRUE(condition)
#define ASSERT_EVENTUALLY_TRUE(condition) HARMOVA_AFTER_WAITING_FOR(condition) ASSERT_TRUE(condition)
#define EXPECT_EVENTUALLY_FALSE(condition) HARMOVA_AFTER_WAITING_FOR(!(condition)) EXPECT_FALSE(condition)
#define ASSERT_EVENTUALLY_FALSE(condition) HARMOVA_AFTER_WAITING_FOR(!(condition)) ASSERT_FALSE(condition)

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A real left click in the middle of a widget.
inline void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Shows a top-level view on the offscreen screen, as the panel or a popover would.
inline void present(QWidget& view)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

class ViewTest : public ::testing::Test {
protected:
    // `populated`: the demo engine's full state, or only devices, one
    // "default" preset and the plug-in list (tests add the rest). `pauses`:
    // the client's sequence pauses.
    explicit ViewTest(bool populated, ApiClient::Pauses pauses = {})
        : engine(0, populated), client{engine.baseURL(), ApiClient::Polling::Off, pauses}
    {}

    FakeEngine engine;
    ApiClient client;

    DemoEngine& state() { return engine.state(); }

    template<typename T> static T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
    static void await(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    // Every resource the views read, as one full refresh would.
    void readAll()
    {
        bool done = false;
        QObject guard;
        QObject::connect(&client, &ApiClient::presetsChanged, &guard, [&] { done = true; });
        client.refreshAll();
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, 5s));
    }

    // Waits until `count` requests reached `path` (their bodies are recorded
    // then; what the views make of the answers is for EXPECT_EVENTUALLY_*).
    bool waitForRequests(const QString& path, int count = 1, std::chrono::milliseconds timeout = kEventually)
    {
        return eventually([&] { return engine.count(path) >= count; }, timeout);
    }
    // A fixed pause, for checks that something does NOT happen: anything that
    // would happen has had the time to.
    static void settle(std::chrono::milliseconds time = 150ms) { QTest::qWait(int(time.count())); }

    // Bodies of the requests to `path`, in arrival order.
    QList<QJsonObject> bodies(const QString& path) const
    {
        QList<QJsonObject> list;
        for (const FakeEngine::Request& request : engine.requests())
            if (request.path == path)
                list << QJsonDocument::fromJson(request.body).object();
        return list;
    }
    QJsonObject lastBody(const QString& path) const
    {
        const QList<QJsonObject> list = bodies(path);
        return list.isEmpty() ? QJsonObject() : list.last();
    }
};
