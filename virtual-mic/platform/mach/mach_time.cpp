/*
 * Backs the host clock with CLOCK_MONOTONIC in nanoseconds, so the reported time base is 1/1 and
 * ticks need no scaling.
 */
#include <mach/mach_time.h>

#include <time.h>

extern "C" uint64_t mach_absolute_time(void)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

extern "C" kern_return_t mach_timebase_info(mach_timebase_info_t info)
{
    if (info == nullptr)
        return 4;  // an invalid argument, as the platform answers
    info->numer = 1;
    info->denom = 1;
    return KERN_SUCCESS;
}
