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

// Holds the driver-wide ioLock for one scope. Copying is deleted so that each lock taken is
// released exactly once.
class IOLockGuard {
public:
    IOLockGuard() { os_unfair_lock_lock(&gDriverState.ioLock); }
    ~IOLockGuard() { os_unfair_lock_unlock(&gDriverState.ioLock); }
    IOLockGuard(const IOLockGuard&) = delete;
    IOLockGuard& operator=(const IOLockGuard&) = delete;
};

// The engine writes the shared ring from another process while the driver reads it, so each field
// is loaded as a relaxed atomic. The load gives no ordering between two fields.
uint32_t loadField(const uint32_t& field) {
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(field)).load(std::memory_order_relaxed);
}

// Called with ioLock held.
Float64 sampleRateLocked() {
    // A mapped ring with a non-zero rate gives that rate. Otherwise the default is used, so
    // startIO never divides by a zero rate.
    if (gDriverState.ringMapped && gDriverState.ringMapping != nullptr) {
        const uint32_t rate = loadField(gDriverState.ringMapping->sampleRateHz);
        if (rate != 0) return Float64(rate);
    }
    return kDefaultSampleRate;
}

// Buffers hold interleaved stereo at two floats per frame, so 256 frames clear 512 values.
void fillSilence(float* buffer, UInt32 frames) {
    std::fill(buffer, buffer + size_t(frames) * 2, 0.0f);
}

}  // namespace

void mapRing() {
    // The object is opened but never created here. If it does not exist yet, the ring stays
    // unmapped and startIO tries again.
    const int fd = shm_open(kVirtualMicRingName, O_RDWR, 0644);
    if (fd < 0) return;

    // Touching a mapped page past the end of a shorter object kills the process
    // with SIGBUS, so a ring that cannot hold the whole record is never mapped.
    struct stat info {};
    void* mapping = MAP_FAILED;
    if (fstat(fd, &info) == 0 && info.st_size >= off_t(kVirtualMicRingBytes)) {
        mapping = mmap(nullptr, kVirtualMicRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    // The descriptor can be closed at once, because an established mapping stays valid without it.
    close(fd);
    if (mapping == MAP_FAILED) return;

    // The open and the mmap run outside ioLock, and only the install is locked. The first mapping
    // installed is kept, and a later one is dropped.
    bool installed = false;
    {
        IOLockGuard guard;
        if (!gDriverState.ringMapped) {
            gDriverState.ringMapping = static_cast<VirtualMicSharedRing*>(mapping);
            gDriverState.ringMapped = true;
            installed = true;
        }
    }
    if (!installed) munmap(mapping, kVirtualMicRingBytes);  // another thread mapped it first
}

void unmapRing() {
    // The pointer is detached under the lock, and the pages are unmapped only after the lock is
    // released. Any reader that checks ringMapped under the lock therefore never uses freed pages.
    // Both fields are cleared even when nothing was mapped.
    VirtualMicSharedRing* mapping = nullptr;
    {
        IOLockGuard guard;
        if (gDriverState.ringMapped) mapping = gDriverState.ringMapping;
        gDriverState.ringMapping = nullptr;
        gDriverState.ringMapped = false;
    }
    if (mapping != nullptr) munmap(mapping, kVirtualMicRingBytes);
}

Float64 currentSampleRate() {
    IOLockGuard guard;
    return sampleRateLocked();
}

// Marks input as running and anchors the clock. hostTicksPerFrame turns frames into mach ticks:
// with a 1/1 timebase at 48000 Hz it is 1e9 / 48000, about 20833 ticks a frame. A zero numerator
// gives 0, which getZeroTimeStamp treats as having no period.
OSStatus startIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32) {
    mach_timebase_info_data_t timebase{};
    mach_timebase_info(&timebase);
    bool mapped = false;
    {
        IOLockGuard guard;
        gDriverState.ioRunning = true;
        const Float64 rate = sampleRateLocked();
        gDriverState.hostTicksPerFrame =
            timebase.numer == 0 ? 0.0 : (Float64(timebase.denom) / Float64(timebase.numer)) * kNanosecondsPerSecond / rate;
        gDriverState.anchorHostTime = mach_absolute_time();
        gDriverState.periodCount = 0;
        mapped = gDriverState.ringMapped;
    }
    // mapRing takes ioLock itself, so it must run after the guard is released. A ring that the
    // engine creates after initialisation is picked up here.
    if (!mapped) mapRing();
    return kAudioHardwareNoError;
}

OSStatus stopIO(AudioServerPlugInDriverRef, AudioObjectID, UInt32) {
    IOLockGuard guard;
    gDriverState.ioRunning = false;
    return kAudioHardwareNoError;
}

// Reports the last whole period boundary since the anchor. If now - anchor is 3.7 periods, the
// count becomes 3, the sample time is 3 × kZeroTimeStampPeriod, and the host time is the anchor
// plus 3 periods in ticks. The seed is always 1.
OSStatus getZeroTimeStamp(AudioServerPlugInDriverRef, AudioObjectID, UInt32, Float64* outSampleTime,
                          UInt64* outHostTime, UInt64* outSeed) {
    Float64 period = 0.0;
    UInt64 periods = 0;
    UInt64 anchor = 0;
    {
        IOLockGuard guard;
        period = gDriverState.hostTicksPerFrame * kZeroTimeStampPeriod;
        const UInt64 now = mach_absolute_time();
        // A zero period, or a clock not yet past the anchor, keeps the previous count instead of
        // dividing or wrapping.
        if (period > 0.0 && now > gDriverState.anchorHostTime) {
            gDriverState.periodCount = UInt64(Float64(now - gDriverState.anchorHostTime) / period);
        }
        periods = gDriverState.periodCount;
        anchor = gDriverState.anchorHostTime;
    }
    if (outSampleTime != nullptr) *outSampleTime = Float64(periods) * kZeroTimeStampPeriod;
    if (outHostTime != nullptr) *outHostTime = anchor + UInt64(period * Float64(periods));
    if (outSeed != nullptr) *outSeed = 1;
    return kAudioHardwareNoError;
}

// Only the read-input operation is accepted, and it works in place on the main buffer.
OSStatus willDoIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32 inOperationID,
                           Boolean* outWillDo, Boolean* outWillDoInPlace) {
    if (outWillDo != nullptr) *outWillDo = inOperationID == kAudioServerPlugInIOOperationReadInput;
    if (outWillDoInPlace != nullptr) *outWillDoInPlace = true;
    return kAudioHardwareNoError;
}

OSStatus beginIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
                          const AudioServerPlugInIOCycleInfo*) {
    return kAudioHardwareNoError;
}

OSStatus endIOOperation(AudioServerPlugInDriverRef, AudioObjectID, UInt32, UInt32, UInt32,
                        const AudioServerPlugInIOCycleInfo*) {
    return kAudioHardwareNoError;
}

// Checks once, under the lock, that the ring is mapped, I/O is running, the magic and capacity are
// valid and a writer is active. If any check fails, the whole buffer is silence. Otherwise the
// buffer is filled in blocks, and each block is read under its own hold of the lock, so stopIO or
// unmapRing can run between blocks.
OSStatus doIOOperation(AudioServerPlugInDriverRef, AudioObjectID, AudioObjectID, UInt32, UInt32 inOperationID,
                       UInt32 inIOBufferFrameSize, const AudioServerPlugInIOCycleInfo*, void* ioMainBuffer, void*) {
    if (inOperationID != kAudioServerPlugInIOOperationReadInput) return kAudioHardwareNoError;
    if (ioMainBuffer == nullptr) return kAudioHardwareNoError;
    auto* out = static_cast<float*>(ioMainBuffer);

    bool deliver = false;
    {
        IOLockGuard guard;
        const VirtualMicSharedRing* ring = gDriverState.ringMapping;
        deliver = gDriverState.ringMapped && ring != nullptr && gDriverState.ioRunning &&
                  loadField(ring->magic) == kVirtualMicRingMagic && virtualMicCapacityFits(loadField(ring->capacity)) &&
                  loadField(ring->writerActive) != 0;
    }
    if (!deliver) {
        fillSilence(out, inIOBufferFrameSize);
        return kAudioHardwareNoError;
    }

    // Deinterleaved staging on the stack. With 512-frame blocks, for example, a 1000-frame cycle
    // takes two passes: 512 frames, then 488.
    float left[kCopyBlockFrames];
    float right[kCopyBlockFrames];
    UInt32 remaining = inIOBufferFrameSize;
    UInt32 done = 0;
    while (remaining > 0) {
        const UInt32 block = std::min(remaining, kCopyBlockFrames);
        {
            IOLockGuard guard;
            // The device may have been destroyed between blocks.
            if (gDriverState.ringMapped && gDriverState.ringMapping != nullptr) {
                readRingBlock(*gDriverState.ringMapping, block, left, right);
            } else {
                std::fill(left, left + block, 0.0f);
                std::fill(right, right + block, 0.0f);
            }
        }
        // Each block is interleaved at frame offset done, with left samples at even indices and
        // right samples at odd ones.
        float* frame = out + size_t(done) * 2;
        for (UInt32 k = 0; k < block; ++k) {
            frame[2 * k] = left[k];
            frame[2 * k + 1] = right[k];
        }
        done += block;
        remaining -= block;
    }
    return kAudioHardwareNoError;
}
