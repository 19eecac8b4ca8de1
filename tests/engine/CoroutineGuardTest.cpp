// A member coroutine awaiting through guard(this): what runs after the await
// while its owner lives, and, once the owner is gone, that nothing of the
// owner is touched again — no handler above the await runs, a chain of the
// owner's coroutines stops as a whole, every frame is freed, and a caller
// that is not the owner gets the empty value back. The owners live on the
// heap, so that a touch after their end is a use after free the sanitized
// build reports. The client's own coroutines are held to the same in
// ApiClientCoreTest (a client destroyed with its reads in flight).
#include "engine/CoroutineGuard.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <QTimer>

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
    int handlerRan = 0;
    int framesEnded = 0;
    int valueSeen = 0;
    int parentResumed = 0;
    int parentSaw = -1;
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

    // The same, with a handler above the await that touches the owner: a
    // guard that unwound by throwing would run it on a destroyed owner.
    QCoro::Task<int> readWithHandler(std::function<QCoro::Task<int>()> start)
    {
        FrameEnd end{m_trace};
        try {
            const int value = co_await guard(this)(start());
            ++m_trace.ranAfterAwait;
            co_return value + m_offset;
        } catch (...) {
            ++m_handled;
            ++m_trace.handlerRan;
        }
        co_return -m_handled;
    }

    // A member coroutine awaiting another of the same owner.
    QCoro::Task<int> chained(std::function<QCoro::Task<int>()> start)
    {
        FrameEnd end{m_trace};
        const int value = co_await guard(this)(readThrough(std::move(start)));
        ++m_trace.ranAfterAwait;
        co_return value + m_offset;
    }

private:
    Trace& m_trace;
    int m_offset = 1;
    int m_handled = 0;
};

// A caller of the owner's coroutine that is not the owner (a test, or a view
// awaiting the client): it holds no reference to the owner.
QCoro::Task<> parentOf(QCoro::Task<int> child, Trace& trace)
{
    FrameEnd end{trace};
    const int value = co_await child;
    ++trace.parentResumed;
    trace.parentSaw = value;
}

using Coroutine = QCoro::Task<int> (Owner::*)(std::function<QCoro::Task<int>()>);

struct Case {
    const char* why;
    Coroutine coroutine;
    int framesOfTheOwner;
};

const Case cases[] = {
    {"one coroutine of the owner", &Owner::readThrough, 1},
    {"a handler above the await", &Owner::readWithHandler, 1},
    {"a chain of the owner's coroutines", &Owner::chained, 2},
};

// The owner's coroutine, awaited by its caller, suspended on an operation
// the test completes.
struct Suspended {
    Trace trace;
    Pending pending;
    std::unique_ptr<Owner> owner = std::make_unique<Owner>(trace);

    explicit Suspended(Coroutine coroutine)
    {
        parentOf(((*owner).*coroutine)([this] { return pending.result(); }), trace);
    }
};

}  // namespace

TEST(CoroutineGuard, WhileTheOwnerLivesTheCoroutineGoesOnWithTheResult)
{
    Suspended s(&Owner::readThrough);
    ASSERT_TRUE(s.pending.isAwaited());
    s.pending.complete(41);
    EXPECT_EQ(s.trace.ranAfterAwait, 1);
    EXPECT_EQ(s.trace.valueSeen, 42);
    EXPECT_EQ(s.trace.parentSaw, 42);
    EXPECT_EQ(s.trace.framesEnded, 2);
}

TEST(CoroutineGuard, AnOwnerDestroyedWhileSuspendedIsNeverTouchedAgain)
{
    for (const Case& c : cases) {
        Suspended s(c.coroutine);
        ASSERT_TRUE(s.pending.isAwaited()) << c.why;
        s.owner.reset();
        EXPECT_EQ(s.trace.framesEnded, 0) << c.why << ": a suspended coroutine is ended only when its operation completes";

        // The operation completing later is safe, and nothing of the owner's
        // coroutines runs after their awaits.
        s.pending.complete(41);
        EXPECT_EQ(s.trace.ranAfterAwait, 0) << c.why;
        EXPECT_EQ(s.trace.handlerRan, 0) << c.why;
        // The caller is no part of the owner: it goes on, with the empty value.
        EXPECT_EQ(s.trace.parentResumed, 1) << c.why;
        EXPECT_EQ(s.trace.parentSaw, 0) << c.why;
        EXPECT_EQ(s.trace.framesEnded, c.framesOfTheOwner + 1) << c.why << ": every frame is freed, none left suspended";
    }
}

TEST(CoroutineGuard, AnOwnerDestroyedByTheOperationItselfIsNeverTouchedAgain)
{
    // The operation finishes before the await could suspend (a task runs
    // synchronously up to its first wait), having destroyed the owner on its way.
    for (const Case& c : cases) {
        Trace trace;
        auto owner = std::make_unique<Owner>(trace);
        Owner* raw = owner.get();
        parentOf((raw->*c.coroutine)([&owner] {
            owner.reset();
            return finishedAt(41);
        }),
                 trace);
        QCoreApplication::processEvents();
        EXPECT_EQ(trace.ranAfterAwait, 0) << c.why;
        EXPECT_EQ(trace.handlerRan, 0) << c.why;
        EXPECT_EQ(trace.parentResumed, 1) << c.why;
        EXPECT_EQ(trace.parentSaw, 0) << c.why;
        EXPECT_EQ(trace.framesEnded, c.framesOfTheOwner + 1) << c.why;
    }
}

TEST(CoroutineGuard, WaitingForACoroutineWhoseOwnerIsDestroyedReturnsTheEmptyValue)
{
    Trace trace;
    Pending pending;
    auto owner = std::make_unique<Owner>(trace);
    QTimer::singleShot(0, [&] {
        owner.reset();
        pending.complete(41);
    });
    EXPECT_EQ(QCoro::waitFor(owner->readThrough([&] { return pending.result(); })), 0);
    EXPECT_EQ(trace.ranAfterAwait, 0);
    EXPECT_EQ(trace.framesEnded, 1);
}
