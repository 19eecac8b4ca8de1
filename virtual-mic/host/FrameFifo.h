// The host's jitter buffer: frames the reader thread took from the driver,
// waiting for the graph cycles that play them. One producer thread pushes, one
// consumer thread pops, skips and sizes; neither waits for the other, and both
// stay within memory allocated at construction (no allocation, no lock, no
// system call after that).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class FrameFifo {
public:
    // Room for `capacityFrames` frames (a power of two) of `channels` interleaved floats.
    FrameFifo(uint32_t capacityFrames, uint32_t channels);

    uint32_t capacity() const { return capacity_; }
    // Frames waiting; exact on the consumer's thread, a lower bound elsewhere.
    uint32_t size() const;

    // Producer: appends up to `frames` frames; answers how many fitted.
    uint32_t push(const float* interleaved, uint32_t frames);
    // Consumer: moves up to `frames` of the oldest frames out; answers how many.
    uint32_t pop(float* interleaved, uint32_t frames);
    // Consumer: drops up to `frames` of the oldest frames; answers how many.
    uint32_t skip(uint32_t frames);

private:
    const uint32_t capacity_;
    const uint32_t channels_;
    std::vector<float> samples_;
    alignas(64) std::atomic<uint64_t> written_{0};
    alignas(64) std::atomic<uint64_t> read_{0};
};
