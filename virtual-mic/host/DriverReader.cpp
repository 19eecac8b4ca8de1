#include "DriverReader.h"

#include "DriverBundle.h"
#include "VirtualMicSharedRing.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

// The most ring frames one read of the driver takes; a larger request only
// adds silence, and more frames waiting make it skip the older ones.
constexpr uint32_t kReadFrames = 2048;
// From cycles this long on, a thread also reads between the cycles' own reads,
// every so many frames: the ring then holds little more than that even when
// the graph runs a cycle late, and never more than one read takes at cycles
// longer than 2048 frames.
constexpr uint32_t kThreadFromCycleFrames = 512;
constexpr uint32_t kThreadPeriodFrames = 512;
// How long the reader's thread sleeps while the cycles' reads suffice.
constexpr long kIdleNanoseconds = 100000000L;

}  // namespace

DriverReader::DriverReader(DriverBundle& bundle, AudioObjectID device, AudioObjectID stream, uint32_t channels,
                           uint32_t rate, FrameFifo& fifo)
    : bundle_(bundle), device_(device), stream_(stream), rate_(rate != 0 ? rate : 48000), fifo_(fifo),
      block_(size_t(kReadFrames) * channels)
{
}

DriverReader::~DriverReader()
{
    stop();
}

void DriverReader::start()
{
    if (thread_.joinable())
        return;
    const int fd = shm_open(kVirtualMicRingName, O_RDONLY, 0);
    if (fd >= 0) {
        struct stat info {};
        // A header cut short would fault on reading; such a ring is silent anyway.
        if (fstat(fd, &info) == 0 && size_t(info.st_size) >= kVirtualMicRingHeaderBytes) {
            void* mapping = mmap(nullptr, kVirtualMicRingHeaderBytes, PROT_READ, MAP_SHARED, fd, 0);
            if (mapping != MAP_FAILED) {
                header_ = mapping;
                headerBytes_ = kVirtualMicRingHeaderBytes;
            }
        }
        close(fd);
    }
    first_ = true;
    active_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { run(); });
}

void DriverReader::stop()
{
    if (!thread_.joinable())
        return;
    active_.store(false, std::memory_order_release);
    thread_.join();
    // A cycle's read that began before may still be under way; the next ones see active_ false.
    while (busy_.test_and_set(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    busy_.clear(std::memory_order_release);
    if (header_ != nullptr) {
        munmap(const_cast<void*>(header_), headerBytes_);
        header_ = nullptr;
    }
}

uint64_t DriverReader::readIndex() const
{
    const auto* ring = static_cast<const VirtualMicSharedRing*>(header_);
    return __atomic_load_n(&ring->readIndex, __ATOMIC_ACQUIRE);
}

void DriverReader::readInCycle(uint32_t cycleFrames)
{
    cycleFrames_.store(cycleFrames, std::memory_order_relaxed);
    tryRead();
}

void DriverReader::tryRead()
{
    if (busy_.test_and_set(std::memory_order_acquire))
        return;
    if (active_.load(std::memory_order_acquire))
        readWaiting();
    busy_.clear(std::memory_order_release);
}

void DriverReader::run()
{
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (active_.load(std::memory_order_relaxed)) {
        // Before the first cycle and while cycles read for themselves, the
        // thread only looks now and then whether cycles grew long.
        const bool reading = cycleFrames_.load(std::memory_order_relaxed) >= kThreadFromCycleFrames;
        if (reading)
            tryRead();
        next.tv_nsec += reading ? long(1e9 * double(kThreadPeriodFrames) / double(rate_)) : kIdleNanoseconds;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // After a long stall the reader reads at once and keeps its period from
        // then on, instead of catching up with a burst of reads.
        if (now.tv_sec > next.tv_sec + 1)
            next = now;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

void DriverReader::readWaiting()
{
    const bool first = first_;
    first_ = false;
    if (header_ == nullptr)
        return;
    AudioServerPlugInDriverInterface& api = bundle_.api();
    AudioServerPlugInDriverRef driver = bundle_.driver();
    AudioServerPlugInIOCycleInfo cycle{};
    cycle.mNominalIOBufferFrameSize = kReadFrames;
    const UInt32 operation = kAudioServerPlugInIOOperationReadInput;

    const uint64_t before = readIndex();
    api.BeginIOOperation(driver, device_, 0, operation, kReadFrames, &cycle);
    api.DoIOOperation(driver, device_, stream_, 0, operation, kReadFrames, &cycle, block_.data(), nullptr);
    api.EndIOOperation(driver, device_, 0, operation, kReadFrames, &cycle);
    const uint64_t moved = readIndex() - before;
    // The driver took the newest `taken` of the `moved` frames it consumed.
    const uint32_t taken = uint32_t(std::min<uint64_t>(moved, kReadFrames));
    const uint32_t pushed = fifo_.push(block_.data(), taken);
    read_.fetch_add(taken, std::memory_order_relaxed);
    // A writer counting again from below readIndex makes `moved` wrap: the
    // driver took the newest frames and nothing was skipped that was written since.
    // Frames written before input started are no loss, only the past.
    const uint64_t skippedByDriver =
        !first && moved > kReadFrames && moved < (uint64_t(1) << 62) ? moved - kReadFrames : 0;
    if (skippedByDriver != 0 || pushed != taken)
        skipped_.fetch_add(skippedByDriver + (taken - pushed), std::memory_order_relaxed);
}
