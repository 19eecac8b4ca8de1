// Measures doIOOperation (loaded from the driver bundle, reading a live ring)
// for 512- and 4096-frame requests against a plain loop that interleaves the
// same number of frames straight from the ring, and counts heap allocations
// made during the driver's calls (the target is none, and at most 2× the loop).
// Also measures one fstat of the ring object, the system call the driver makes
// per cycle to find the object still long enough: on a machine where system
// calls are dear, that call alone can outweigh the copying of 512 frames.

#include "fixtures/virtual-mic/DriverHost.h"
#include "fixtures/virtual-mic/RingWriter.h"
#include "support/TestPaths.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

// ---- allocation counting: this executable's malloc family takes every call ----

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void noteAllocation()
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

// ---- the benchmark ----

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the ring's writeIndex ahead so every request finds frames waiting.
void advance(RingWriter& ring, uint32_t frames)
{
    ring.setWriteIndex(ring.writeIndex() + frames);
}

double driverNanoseconds(DriverHost& host, RingWriter& ring, uint32_t frames, int calls, std::vector<float>& out)
{
    auto& api = host.api();
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        advance(ring, frames);
        api.DoIOOperation(host.driver(), 3, 4, 0, kAudioServerPlugInIOOperationReadInput, frames, nullptr, out.data(),
                          nullptr);
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

// The loop a reader without any policy would write: the same frames, planar to
// interleaved, with modulo indexing.
double loopNanoseconds(RingWriter& ring, uint32_t frames, int calls, std::vector<float>& out)
{
    const uint32_t capacity = kVirtualMicRingMaxCapacity;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        advance(ring, frames);
        const uint64_t first = ring.writeIndex() - frames;
        // Read through the driver's view of the same memory: the writer's mapping.
        const float* samples = ring.ring()->samples;
        for (uint32_t k = 0; k < frames; ++k) {
            const uint32_t slot = uint32_t((first + k) % capacity);
            out[2 * k] = samples[slot];
            out[2 * k + 1] = samples[capacity + slot];
        }
        asm volatile("" : : "r"(out.data()) : "memory");
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

// One fstat of the ring object's descriptor, as the driver makes per cycle.
double fstatNanoseconds(int fd, int calls)
{
    struct stat info {};
    off_t seen = 0;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) {
        fstat(fd, &info);
        seen += info.st_size;
    }
    asm volatile("" : : "r"(seen) : "memory");
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
}

}  // namespace

int main()
{
    DriverHost& host = DriverHost::instance(testPaths::vmicBundleDir);
    if (!host.loaded()) {
        std::fprintf(stderr, "cannot load the driver: %s\n", host.error().c_str());
        return 1;
    }
    RingWriter ring;
    if (!ring.ok()) {
        std::fprintf(stderr, "cannot create the ring: %s\n", ring.error().c_str());
        return 1;
    }
    ring.setHeader(kVirtualMicRingMagic, 48000, kVirtualMicRingMaxCapacity, 1);
    ring.writeSignal(kVirtualMicRingMaxCapacity);
    host.startUp();
    host.api().StartIO(host.driver(), 3, 0);

    // The counter must see an allocation made on purpose, or its zero means nothing.
    gCounting = true;
    delete[] new (std::nothrow) char[64];
    gCounting = false;
    if (gAllocations.load() == 0) {
        std::fprintf(stderr, "the allocation counter does not see allocations\n");
        return 1;
    }

    std::printf("%-8s %14s %14s %8s %12s\n", "frames", "driver ns/call", "loop ns/call", "ratio", "allocations");
    int failures = 0;
    for (const uint32_t frames : {512u, 4096u}) {
        std::vector<float> out(size_t(frames) * 2);
        const int calls = frames == 512 ? 200000 : 40000;
        driverNanoseconds(host, ring, frames, calls / 10, out);  // warm up
        loopNanoseconds(ring, frames, calls / 10, out);

        double bestDriver = 1e30, bestLoop = 1e30;
        gAllocations = 0;
        for (int round = 0; round < 5; ++round) {
            gCounting = true;
            bestDriver = std::min(bestDriver, driverNanoseconds(host, ring, frames, calls, out));
            gCounting = false;
            bestLoop = std::min(bestLoop, loopNanoseconds(ring, frames, calls, out));
        }
        const double ratio = bestDriver / bestLoop;
        std::printf("%-8u %14.1f %14.1f %7.2fx %12ld\n", frames, bestDriver, bestLoop, ratio, gAllocations.load());
        if (ratio > 2.0 || gAllocations.load() != 0)
            ++failures;
    }
    const int fd = shm_open(kVirtualMicRingName, O_RDONLY, 0);
    if (fd >= 0) {
        double bestFstat = 1e30;
        for (int round = 0; round < 5; ++round)
            bestFstat = std::min(bestFstat, fstatNanoseconds(fd, 200000));
        std::printf("one fstat of the ring object: %.1f ns\n", bestFstat);
        close(fd);
    }

    host.api().StopIO(host.driver(), 3, 0);
    host.api().DestroyDevice(host.driver(), 3);
    std::printf("%s\n", failures == 0 ? "within target (<= 2x, no allocation)" : "TARGET MISSED");
    return failures == 0 ? 0 : 1;
}
