#include <os/lock.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

// The word holds 0 (free), 1 (held, nobody waits) or 2 (held, someone may sleep
// on it): unlock only pays for a wake-up when a waiter announced itself.

namespace {

constexpr uint32_t kFree = 0;
constexpr uint32_t kHeld = 1;
constexpr uint32_t kContended = 2;
constexpr int kSpins = 100;

std::atomic_ref<uint32_t> word(os_unfair_lock_t lock)
{
    return std::atomic_ref<uint32_t>(lock->_os_unfair_lock_opaque);
}

void futexWait(uint32_t* address, uint32_t expected)
{
    syscall(SYS_futex, address, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeOne(uint32_t* address)
{
    syscall(SYS_futex, address, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

extern "C" void os_unfair_lock_lock(os_unfair_lock_t lock)
{
    auto w = word(lock);
    for (int i = 0; i < kSpins; ++i) {
        uint32_t expected = kFree;
        if (w.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        cpuRelax();
    }
    // Mark the word contended before sleeping so the holder's unlock wakes us.
    while (w.exchange(kContended, std::memory_order_acquire) != kFree) {
        futexWait(&lock->_os_unfair_lock_opaque, kContended);
    }
}

extern "C" void os_unfair_lock_unlock(os_unfair_lock_t lock)
{
    if (word(lock).exchange(kFree, std::memory_order_release) == kContended) {
        futexWakeOne(&lock->_os_unfair_lock_opaque);
    }
}
