// The host's jitter buffer: frames taken from the driver, waiting for the
// graph cycles that play them. One producer at a time pushes, one consumer
// pops, skips and sizes; neither waits for the other, and both stay within
// memory allocated at construction (no allocation, no lock, no system call
// after that). The indices are PipeWire's own single-producer,
// single-consumer ring (spa_ringbuffer), counted in frames.
#pragma once

#include <spa/utils/ringbuffer.h>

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
    uint32_t bytes(uint32_t frames) const { return frames * stride_; }
    uint32_t offset(uint32_t index) const { return bytes(index & (capacity_ - 1)); }

    const uint32_t capacity_;
    const uint32_t stride_;  // bytes per frame
    std::vector<float> samples_;
    // size() is const for its callers, but spa's index readers take a mutable ring.
    mutable spa_ringbuffer ring_ = SPA_RINGBUFFER_INIT();
};
