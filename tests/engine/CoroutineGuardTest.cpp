// A member coroutine awaiting through guard(this): what runs after the await
// while its owner lives, and what ends, and is freed, once the owner is gone.
// The client's own coroutines are held to the same under AddressSanitizer in
// ApiClientCoreTest (a client destroyed with its reads in flight).
#include "engine/CoroutineGuard.h"

#include <QCoroTask>
#include <QObject>

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace {

// An operation the test completes by hand, with the value it then hands back.
class Pending {
public:
    QCoro::Task<int> result()
    {
        struct Wait {
            Pending& pending;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { pending.m_waiting = waiting; }
            int await_resume() const noexcept { return pending.m_value; }
        };
        co_return co_await Wait{*this};
    }
    bool isAwaited() const { return bool(m_waiting); }
    void complete(int value)
    {
        m_value = value;
        std::exchange(m_waiting, {}).resume();
    }

private:
    std::coroutine_handle<> m_waiting;
    int m_value = 0;
};

// What the coroutines below did: a frame's end is counted by a local's destructor.
struct Trace {
    int ranAfterAwait = 0;
    int framesEnded = 0;
    int valueSeen = 0;
    int parentSaw = 0;
};

struct FrameEnd {
    Trace& trace;
    ~FrameEnd() { ++trace.framesEnded; }
};

QCoro::Task<int> finishedAt(int value)
{
    co_return value;
}

class Owner : public QObject {
public:
    explicit Owner(Trace& trace) : m_trace(trace) {}

    // Starts the operation from inside the coroutine, as a member coroutine does.
    QCoro::Task<int> readThrough(std::function<QCoro::Task<int>()> start)
    {
        FrameEnd end{m_trace};
        const int value = co_await guard(this)(start());
        ++m_trace.ranAfterAwait;
        m_trace.valueSeen = value + m_offset;
        co_return value + m_offset;
    }

private:
    Trace& m_trace;
    int m_offset = 1;
};

// A caller of the owner's coroutine that is not the owner (a view awaiting the client).
QCoro::Task<> parentOf(QCoro::Task<int> child, Trace& trace)
{
    FrameEnd end{trace};
    trace.parentSaw = co_await child;
}

// The owner's coroutine, awaited by its caller, suspended on an operation
// the test completes.
struct Suspended {
    Trace trace;
    Pending pending;
    std::unique_ptr<Owner> owner = std::make_unique<Owner>(trace);

    Suspended()
    {
        parentOf(owner->readThrough([this] { return pending.result(); }), trace);
    }
};

}  // namespace

TEST(CoroutineGuard, WhileTheOwnerLivesTheCoroutineGoesOnWithTheResult)
{
    Suspended s;
    ASSERT_TRUE(s.pending.isAwaited());
    s.pending.complete(41);
    EXPECT_EQ(s.trace.ranAfterAwait, 1);
    EXPECT_EQ(s.trace.valueSeen, 42);
    EXPECT_EQ(s.trace.parentSaw, 42);
    EXPECT_EQ(s.trace.framesEnded, 2);
}

TEST(CoroutineGuard, AnOwnerDestroyedWhileSuspendedEndsTheCoroutineAndItsCallerUnresumed)
{
    Suspended s;
    ASSERT_TRUE(s.pending.isAwaited());
    s.owner.reset();
    EXPECT_EQ(s.trace.framesEnded, 0) << "a suspended coroutine is ended only when its operation completes";

    // The operation completing later is safe, and nothing after either await runs.
    s.pending.complete(41);
    EXPECT_EQ(s.trace.ranAfterAwait, 0);
    EXPECT_EQ(s.trace.parentSaw, 0);
    EXPECT_EQ(s.trace.framesEnded, 2) << "both frames are freed, none left suspended";
}

TEST(CoroutineGuard, AnOwnerDestroyedByTheOperationItselfEndsTheCoroutine)
{
    // The operation finishes before the await could suspend (a task runs
    // synchronously up to its first wait), having destroyed the owner on its way.
    Trace trace;
    auto owner = std::make_unique<Owner>(trace);
    Owner* raw = owner.get();
    parentOf(raw->readThrough([&owner] {
        owner.reset();
        return finishedAt(41);
    }),
             trace);
    EXPECT_EQ(trace.ranAfterAwait, 0);
    EXPECT_EQ(trace.parentSaw, 0);
    EXPECT_EQ(trace.framesEnded, 2);
}
