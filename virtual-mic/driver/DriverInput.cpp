// Input: mapping the engine's ring, starting and stopping input, the zero time
// stamps and the read-input operation.

#include "LudwellVirtualMic.h"
#include "RingReader.h"

#include <mach/mach_time.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr Float64 kNanosecondsPerSecond = 1000000000.0;

class IOLockGuard {
public:
    IOLockGuard() { os_unfair_lock_lock(&gDriverState.ioLock); }
    ~IOLockGuard() { os_unfair_lock_unlock(&gDriverState.ioLock); }
    IOLockGuard(const IOLockGuard&) = delete;
    IOLockGuard& operator=(const IOLockGuard&) = delete;
};

uint32_t loadField(const uint32_t& field)
{
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(field)).load(std::memory_order_relaxed);
}

// Called with ioLock held. The mapped ring when the object still holds the
// whole record, else null: an object too short counts as no ring until it is
// long enough again. Only the object's current size tells; the mapping itself
// cannot be probed without the very fault this avoids. An engine that shrinks
// the object between this check and the reads that follow still wins; the
// check keeps that window to one block's copy.
VirtualMicSharedRing* readableRingLocked()
{
    if (!gDriverState.ringMapped || gDriverState.ringMapping == nullptr)
        return nullptr;
    struct stat info {};
    if (fstat(gDriverState.ringDescriptor, &info) != 0 || info.st_size < off_t(kVirtualMicRingBytes))
        return nullptr;
    return gDriverState.ringMapping;
}

// Called with ioLock held.
Float64 sampleRateLocked()
{
    if (const VirtualMicSharedRing* ring = readableRingLocked()) {
        const uint32_t rate = loadField(ring->sampleRateHz);
        if (rate != 0)
            return Float64(rate);
    }
    return kDefaultSampleRate;
}

// Called with ioLock held: whether a cycle that starts now delivers frames.
bool deliversLocked(const VirtualMicSharedRing& ring)
{
    return gDriverState.ioRunning && loadField(ring.magic) == kVirtualMicRingMagic &&
        virtualMicCapacityFits(loadField(ring.capacity)) && loadField(ring.writerActive) != 0;
}

void fillSilence(float* buffer, UInt32 frames)
{
    std::fill(buffer, buffer + size_t(frames) * 2, 0.0f);
}

}  // namespace

void mapRing()
{
    const int fd = shm_open(kVirtualMicRingName, O_RDWR, 0644);
    if (fd < 0)
        return;

    // An object shorter than the record is mapped all the same: the engine may extend
    // it later, and nothing touches the mapping before checking the size.
    void* mapping = mmap(nullptr, kVirtualMicRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        close(fd);
        return;
    }

    bool installed = false;
    {
        IOLockGuard guard;
        if (!gDriverState.ringMapped) {
            gDriverState.ringMapping = static_cast<VirtualMicSharedRing*>(mapping);
            gDriverState.ringDescriptor = fd;
            gDriverState.ringMapped = true;
            installed = true;
        }
    }
    if (!installed) {  // another thread mapped it first
        munmap(mapping, kVirtualMicRingBytes);
        close(fd);
    }
}

void unmapRing()
{
    VirtualMicSharedRing* mapping = nullptr;
    int fd = -1;
    {
        IOLockGuard guard;
        if (gDriverState.ringMapped) {
            mapping = gDriverState.ringMapping;
            fd = gDriverState.ringDescriptor;
        }
        gDriverState.ringMapping = nullptr;
        gDriverState.ringMapped = false;
    }
    if (mapping != nullptr)
        munmap(mapping, kVirtualMicRingBytes);
    if (fd >= 0)
        close(fd);
}

Float64 currentSampleRate()
{
    IOLockGuard guard;
    return sampleRateLocked();
}

OSStatus startIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32)
{
    mach_timebase_info_data_t timebase{};
    mach_timebase_info(&timebase);
    bool mapped = false;
    {
        IOLockGuard guard;
        gDriverState.ioRunning = true;
        const Float64 rate = sampleRateLocked();
        gDriverState.hostTicksPerFrame = timebase.numer == 0
            ? 0.0
            : (Float64(timebase.denom) / Float64(timebase.numer)) * kNanosecondsPerSecond / rate;
        gDriverState.anchorHostTime = mach_absolute_time();
        gDriverState.periodCount = 0;
        mapped = gDriverState.ringMapped;
    }
    if (!mapped)
        mapRing();
    return kAudioHardwareNoError;
}

OSStatus stopIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32)
{
    IOLockGuard guard;
    gDriverState.ioRunning = false;
    return kAudioHardwareNoError;
}

OSStatus getZeroTimeStamp(AudioServerPlugInDriverRef, AudioObjectID, UInt32, Float64* outSampleTime,
                          UInt64* outHostTime, UInt64* outSeed)
{
    Float64 period = 0.0;
    UInt64 periods = 0;
    UInt64 anchor = 0;
    {
        IOLockGuard guard;
        period = gDriverState.hostTicksPerFrame * kZeroTimeStampPeriod;
        const UInt64 now = mach_absolute_time();
        if (period > 0.0 && now > gDriverState.anchorHostTime) {
            gDriverState.periodCount = UInt64(Float64(now - gDriverState.anchorHostTime) / period);
        }
        periods = gDriverState.periodCount;
        anchor = gDriverState.anchorHostTime;
    }
    if (outSampleTime != nullptr)
        *outSampleTime = Float64(periods) * kZeroTimeStampPeriod;
    if (outHostTime != nullptr)
        *outHostTime = anchor + UInt64(period * Float64(periods));
    if (outSeed != nullptr)
        *outSeed = 1;
    return kAudioHardwareNoError;
}

OSStatus willDoIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32 inOperationID, Boolean* outWillDo,
                           Boolean* outWillDoInPlace)
{
    if (outWillDo != nullptr)
        *outWillDo = inOperationID == kAudioServerPlugInIOOperationReadInput;
    if (outWillDoInPlace != nullptr)
        *outWillDoInPlace = true;
    return kAudioHardwareNoError;
}

OSStatus beginIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
                          const AudioServerPlugInIOCycleInfo*)
{
    return kAudioHardwareNoError;
}

OSStatus endIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
                        const AudioServerPlugInIOCycleInfo*)
{
    return kAudioHardwareNoError;
}

OSStatus doIOOperation(AudioServerPlugInDriverRef, AudioObjectID, AudioObjectID, UInt32, UInt32 inOperationID,
                       UInt32 inIOBufferFrameSize, const AudioServerPlugInIOCycleInfo*, void* ioMainBuffer, void*)
{
    if (inOperationID != kAudioServerPlugInIOOperationReadInput)
        return kAudioHardwareNoError;
    if (ioMainBuffer == nullptr)
        return kAudioHardwareNoError;
    auto* out = static_cast<float*>(ioMainBuffer);

    float left[kCopyBlockFrames];
    float right[kCopyBlockFrames];
    UInt32 done = 0;
    // The first block also makes the cycle's check whether to deliver at all,
    // under the same hold of ioLock, so a cycle of up to 4096 frames asks for
    // the object's size once.
    do {
        const UInt32 block = std::min(inIOBufferFrameSize - done, kCopyBlockFrames);
        bool readable = false;
        {
            IOLockGuard guard;
            VirtualMicSharedRing* ring = readableRingLocked();
            readable = ring != nullptr && (done > 0 || deliversLocked(*ring));
            if (readable && block > 0)
                readRingBlock(*ring, block, left, right);
        }
        if (!readable) {
            // Silence for the whole buffer, or for the rest of it if the object
            // shrank or the device was destroyed between blocks.
            fillSilence(out + size_t(done) * 2, inIOBufferFrameSize - done);
            return kAudioHardwareNoError;
        }
        float* frame = out + size_t(done) * 2;
        for (UInt32 k = 0; k < block; ++k) {
            frame[2 * k] = left[k];
            frame[2 * k + 1] = right[k];
        }
        done += block;
    } while (done < inIOBufferFrameSize);
    return kAudioHardwareNoError;
}
