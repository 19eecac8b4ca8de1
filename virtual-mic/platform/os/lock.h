// Linux stand-in for the unfair lock: one 32-bit word, all-zero when unlocked,
// so a state cleared with memset is a valid unlocked lock. Uncontended lock and
// unlock are one atomic instruction each and make no system call; a waiter spins
// briefly and then sleeps on a futex. Process-local; any thread.
#pragma once

#include <cstdint>

struct os_unfair_lock_s {
    uint32_t _os_unfair_lock_opaque;
};
typedef os_unfair_lock_s os_unfair_lock;
typedef os_unfair_lock_s* os_unfair_lock_t;

#define OS_UNFAIR_LOCK_INIT (os_unfair_lock{0})

extern "C" {
void os_unfair_lock_lock(os_unfair_lock_t lock);
void os_unfair_lock_unlock(os_unfair_lock_t lock);
}
