// Linux stand-in for the host clock: ticks of the monotonic clock in
// nanoseconds, so the time base is 1/1. Any thread; never blocks.
#pragma once

#include <cstdint>

typedef int kern_return_t;
constexpr kern_return_t KERN_SUCCESS = 0;

struct mach_timebase_info_data_t {
    uint32_t numer;
    uint32_t denom;
};
typedef mach_timebase_info_data_t* mach_timebase_info_t;

extern "C" {
uint64_t mach_absolute_time(void);
kern_return_t mach_timebase_info(mach_timebase_info_t info);
}
