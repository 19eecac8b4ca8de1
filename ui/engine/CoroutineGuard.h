// Ties what a coroutine does after an await to the life of the QObject it
// belongs to: `co_await guard(this)(operation)` gives the operation's result
// while the owner lives; once the owner is gone, the coroutine is never
// resumed. Main thread only, like the owners it watches. Throws nothing.
//
// A coroutine whose owner is gone when its operation completes ends right at
// that await, as if it had returned its type's empty value there (nothing,
// false, an absent optional): its locals are destroyed, whoever awaits it
// resumes with that value — an awaiting coroutine of the same owner, which
// awaits through guard() too, ends the same way, so a chain of member
// coroutines stops as a whole — and its frame is freed as at any end. The
// operation itself runs to its end untouched, as it would have.
//
// Every await of a coroutine that touches its owner afterwards goes through
// guard(): it is the one lifetime idiom of the panel's coroutines. It serves
// coroutines returning QCoro::Task and awaits a QCoro::Task or any awaitable
// whose awaiter takes a plain coroutine handle. The operation is started
// before the await, so one that destroys the owner on its synchronous first
// steps is caught too (that coroutine ends on the next turn of the event loop).
// Ending a coroutine uses QCoro 0.8's task promise as its own end does
// (return_value, then final_suspend's steps): check it on a QCoro upgrade.
#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

namespace coroutine_guard {

template<typename> inline constexpr bool servedPromise = false;
template<typename T> inline constexpr bool servedPromise<QCoro::detail::TaskPromise<T>> = true;

template<typename Promise> struct Ending;

// A QCoro task's coroutine, suspended at an await, ended there: its result
// is the empty value, then the steps of its own end follow — its awaiters
// resume, and the frame is freed now, or by its Task once that lets go.
template<typename T> struct Ending<QCoro::detail::TaskPromise<T>> {
    static void end(std::coroutine_handle<> suspended) noexcept
    {
        const auto frame = std::coroutine_handle<QCoro::detail::TaskPromise<T>>::from_address(suspended.address());
        auto& promise = frame.promise();
        if constexpr (!std::is_void_v<T>)
            promise.return_value(T{});
        auto finalStep = promise.final_suspend();
        finalStep.await_suspend(frame);
    }
};

// What the awaited operation resumes instead of the awaiting coroutine, so
// that the owner is looked at before any of that coroutine runs. It starts
// suspended and frees itself when it has run.
struct Relay {
    struct promise_type {
        Relay get_return_object() noexcept { return Relay{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

template<typename Operation> auto awaiterOf(Operation& operation)
{
    if constexpr (QCoro::detail::has_member_operator_coawait<Operation>)
        return operation.operator co_await();
    else
        return operation;
}

template<typename Operation> class GuardedAwait {
public:
    GuardedAwait(QPointer<const QObject> owner, Operation&& operation)
        : m_owner(std::move(owner)), m_operation(std::move(operation)), m_awaiter(awaiterOf(m_operation))
    {}
    // Moved into the awaiting coroutine's frame by the await, before it
    // suspends; the awaiter keeps the task's coroutine, which a moved task
    // hands over unchanged.
    GuardedAwait(GuardedAwait&&) noexcept = default;
    GuardedAwait& operator=(GuardedAwait&&) = delete;
    ~GuardedAwait()
    {
        // The awaiting coroutine was destroyed while it waited: the relay
        // will never run, and the operation no longer reaches it.
        if (m_relay)
            m_relay.destroy();
    }

    bool await_ready() const noexcept { return m_awaiter.await_ready() && !m_owner.isNull(); }

    template<typename Promise> void await_suspend(std::coroutine_handle<Promise> waiting) noexcept
    {
        static_assert(servedPromise<Promise>, "guard() serves coroutines that return a QCoro::Task");
        m_waiting = waiting;
        m_end = &Ending<Promise>::end;
        if (m_awaiter.await_ready()) {
            // Completed on its synchronous first steps, and the owner went on
            // the way. The awaiting coroutine may not yet have handed its task
            // to whoever started it, who could not then see it end: it ends
            // from the event loop. Nothing else ends a coroutine suspended here.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting = m_waiting, finish = m_end] { finish(waiting); },
                Qt::QueuedConnection);
            return;
        }
        m_relay = relay(this).handle;
        m_awaiter.await_suspend(m_relay);
    }

    decltype(auto) await_resume() { return m_awaiter.await_resume(); }

private:
    static Relay relay(GuardedAwait* self)
    {
        self->arrived();
        co_return;
    }

    // The operation has completed. Nothing of *this is touched after the
    // awaiting coroutine resumes or ends: it lives in that coroutine's frame.
    void arrived() noexcept
    {
        m_relay = {};  // running now; it frees itself
        if (!m_owner.isNull())
            m_waiting.resume();
        else
            end();
    }

    void end() noexcept
    {
        const auto finish = m_end;
        finish(m_waiting);
    }

    QPointer<const QObject> m_owner;
    Operation m_operation;
    decltype(awaiterOf(std::declval<Operation&>())) m_awaiter;
    std::coroutine_handle<> m_waiting;
    void (*m_end)(std::coroutine_handle<>) noexcept = nullptr;
    std::coroutine_handle<> m_relay;
};

class OwnerGuard {
public:
    explicit OwnerGuard(const QObject* owner) : m_owner(owner) {}
    template<typename Operation> GuardedAwait<Operation> operator()(Operation&& operation) const
    {
        static_assert(!std::is_reference_v<Operation>, "guard() takes the operation itself, as a temporary");
        return {m_owner, std::move(operation)};
    }

private:
    // Taken before the operation's own expression starts the operation.
    QPointer<const QObject> m_owner;
};

}  // namespace coroutine_guard

// `co_await guard(this)(operation)`: the operation's result while `owner`
// lives; once it is gone, the awaiting coroutine ends there, unresumed.
inline coroutine_guard::OwnerGuard guard(const QObject* owner)
{
    return coroutine_guard::OwnerGuard(owner);
}
