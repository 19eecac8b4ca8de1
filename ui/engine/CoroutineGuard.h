// Ties a member coroutine's continuation to the life of the QObject it
// belongs to: `co_await guard(this)(task)` gives the task's result while the
// owner lives, and ends the coroutine quietly when the owner is gone by the
// time the task completes. Main thread only, like the owners it watches.
//
// Ending quietly: no statement after the await runs; the coroutine unwinds
// (its locals are destroyed, never the owner's members) and every coroutine
// awaiting it ends the same way, so a chain of member coroutines stops as a
// whole. QCoro frees each frame as it finishes, so nothing is left behind,
// and the awaited task itself runs to its end untouched, as it would have.
//
// `guard(this)` is evaluated before the task's own expression starts the
// task, so a task that destroys the owner on its synchronous first steps is
// caught too. The unwinding carries OwnerGone, which no caller catches: it
// derives from no standard exception, and a dropped task keeps it to itself.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <utility>

// What unwinds a coroutine whose owner is gone. Not meant to be caught.
struct OwnerGone {};

template<typename T> class GuardedTask {
public:
    GuardedTask(QPointer<const QObject> owner, QCoro::Task<T>&& task)
        : m_owner(std::move(owner)), m_task(std::move(task)), m_awaiter(m_task.operator co_await())
    {}
    // Moved into the coroutine's frame by the await; the awaiter keeps the
    // task's coroutine, which a moved task hands over unchanged.
    GuardedTask(GuardedTask&&) noexcept = default;
    GuardedTask& operator=(GuardedTask&&) = delete;

    bool await_ready() const noexcept { return m_awaiter.await_ready(); }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { m_awaiter.await_suspend(waiting); }
    T await_resume()
    {
        // The owner is checked first: a task that ended with an error of
        // its own must not run the owner's handler either.
        if (!m_owner)
            throw OwnerGone{};
        return m_awaiter.await_resume();
    }

private:
    QPointer<const QObject> m_owner;
    QCoro::Task<T> m_task;
    decltype(std::declval<const QCoro::Task<T>&>().operator co_await()) m_awaiter;
};

class OwnerGuard {
public:
    explicit OwnerGuard(const QObject* owner) : m_owner(owner) {}
    template<typename T> GuardedTask<T> operator()(QCoro::Task<T>&& task) const { return {m_owner, std::move(task)}; }

private:
    QPointer<const QObject> m_owner;
};

// `co_await guard(this)(task)`: the task's result, or the quiet end of the
// awaiting coroutine when `owner` was destroyed before the task completed.
inline OwnerGuard guard(const QObject* owner)
{
    return OwnerGuard(owner);
}
