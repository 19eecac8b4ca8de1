#include "FrameFifo.h"

#include <algorithm>
#include <cstring>

FrameFifo::FrameFifo(uint32_t capacityFrames, uint32_t channels)
    : capacity_(capacityFrames), channels_(channels), samples_(size_t(capacityFrames) * channels)
{
}

uint32_t FrameFifo::size() const
{
    const uint64_t read = read_.load(std::memory_order_acquire);
    return uint32_t(written_.load(std::memory_order_acquire) - read);
}

uint32_t FrameFifo::push(const float* interleaved, uint32_t frames)
{
    const uint64_t written = written_.load(std::memory_order_relaxed);
    const uint32_t waiting = uint32_t(written - read_.load(std::memory_order_acquire));
    const uint32_t count = std::min(frames, capacity_ - waiting);
    const uint32_t at = uint32_t(written & (capacity_ - 1));
    const uint32_t first = std::min(count, capacity_ - at);
    std::memcpy(&samples_[size_t(at) * channels_], interleaved, size_t(first) * channels_ * sizeof(float));
    std::memcpy(samples_.data(), interleaved + size_t(first) * channels_,
                size_t(count - first) * channels_ * sizeof(float));
    written_.store(written + count, std::memory_order_release);
    return count;
}

uint32_t FrameFifo::pop(float* interleaved, uint32_t frames)
{
    const uint64_t read = read_.load(std::memory_order_relaxed);
    const uint32_t waiting = uint32_t(written_.load(std::memory_order_acquire) - read);
    const uint32_t count = std::min(frames, waiting);
    const uint32_t at = uint32_t(read & (capacity_ - 1));
    const uint32_t first = std::min(count, capacity_ - at);
    std::memcpy(interleaved, &samples_[size_t(at) * channels_], size_t(first) * channels_ * sizeof(float));
    std::memcpy(interleaved + size_t(first) * channels_, samples_.data(),
                size_t(count - first) * channels_ * sizeof(float));
    read_.store(read + count, std::memory_order_release);
    return count;
}

uint32_t FrameFifo::skip(uint32_t frames)
{
    const uint64_t read = read_.load(std::memory_order_relaxed);
    const uint32_t count = std::min(frames, uint32_t(written_.load(std::memory_order_acquire) - read));
    read_.store(read + count, std::memory_order_release);
    return count;
}
