// The shared-memory record between the audio engine (the one writer of the
// header and the samples) and the driver (the one writer of readIndex).
// No lock crosses the two processes: both indices are 64-bit values that each
// side reads and writes whole, and the engine publishes writeIndex only after
// the samples it covers are in place. Little-endian, as both sides run natively.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kVirtualMicRingName[] = "/ludwell_virtual_mic";
inline constexpr uint32_t kVirtualMicRingMagic = 0x4C57564D;  // 'LWVM'
inline constexpr uint32_t kVirtualMicRingMaxCapacity = 16384;

struct VirtualMicSharedRing {
    uint32_t magic;
    uint32_t reserved0;
    uint32_t sampleRateHz;  // 0: not set
    uint32_t reserved1;
    uint32_t capacity;  // frames per channel, 1 to kVirtualMicRingMaxCapacity
    uint32_t reserved2;
    uint32_t writerActive;
    uint32_t reserved3;
    alignas(8) uint64_t writeIndex;  // frames written since the engine set the ring up
    alignas(8) uint64_t readIndex;  // frames the driver has consumed
    // Channel 0 takes samples[0, capacity), channel 1 samples[capacity, 2 × capacity);
    // frame f lies at index f mod capacity of each.
    float samples[2 * kVirtualMicRingMaxCapacity];
};

inline constexpr size_t kVirtualMicRingHeaderBytes = offsetof(VirtualMicSharedRing, samples);
inline constexpr size_t kVirtualMicRingBytes = sizeof(VirtualMicSharedRing);

static_assert(offsetof(VirtualMicSharedRing, sampleRateHz) == 8);
static_assert(offsetof(VirtualMicSharedRing, capacity) == 16);
static_assert(offsetof(VirtualMicSharedRing, writerActive) == 24);
static_assert(offsetof(VirtualMicSharedRing, writeIndex) == 32);
static_assert(offsetof(VirtualMicSharedRing, readIndex) == 40);
static_assert(kVirtualMicRingHeaderBytes == 48);
static_assert(kVirtualMicRingBytes == 131120);

inline bool virtualMicCapacityFits(uint32_t capacity)
{
    return capacity >= 1 && capacity <= kVirtualMicRingMaxCapacity;
}
