/*
 * Moves frames in and out of the jitter buffer on spa_ringbuffer, whose indices here count frames
 * rather than bytes. A byte position is the index masked by the capacity, which is why the
 * capacity must be a power of two, times the stride. push is clamped to the free room, and pop and
 * skip to the frames waiting. Only the producer moves the write index and only the consumer the
 * read index.
 */
#include "FrameFifo.h"

#include <algorithm>

FrameFifo::FrameFifo(uint32_t capacityFrames, uint32_t channels)
    : capacity_(capacityFrames), stride_(uint32_t(channels * sizeof(float))),
      samples_(size_t(capacityFrames) * channels)
{
}

uint32_t FrameFifo::size() const
{
    uint32_t index = 0;
    // The answer is the filled count, write index minus read index; the read position put into
    // `index` is not needed here.
    return uint32_t(spa_ringbuffer_get_read_index(&ring_, &index));
}

uint32_t FrameFifo::push(const float* interleaved, uint32_t frames)
{
    uint32_t index = 0;
    const uint32_t waiting = uint32_t(spa_ringbuffer_get_write_index(&ring_, &index));
    // With 16 of 16 frames waiting, this answers 0. The frames that did not fit are dropped, and
    // only the returned count tells the caller.
    const uint32_t count = std::min(frames, capacity_ - waiting);
    spa_ringbuffer_write_data(&ring_, samples_.data(), bytes(capacity_), offset(index), interleaved, bytes(count));
    // The index moves only after the copy, so the consumer sees the new frames only once they are
    // in place.
    spa_ringbuffer_write_update(&ring_, int32_t(index + count));
    return count;
}

uint32_t FrameFifo::pop(float* interleaved, uint32_t frames)
{
    uint32_t index = 0;
    const uint32_t count = std::min(frames, uint32_t(spa_ringbuffer_get_read_index(&ring_, &index)));
    spa_ringbuffer_read_data(&ring_, samples_.data(), bytes(capacity_), offset(index), interleaved, bytes(count));
    spa_ringbuffer_read_update(&ring_, int32_t(index + count));
    return count;
}

uint32_t FrameFifo::skip(uint32_t frames)
{
    uint32_t index = 0;
    const uint32_t count = std::min(frames, uint32_t(spa_ringbuffer_get_read_index(&ring_, &index)));
    // Moves the read index without copying anything.
    spa_ringbuffer_read_update(&ring_, int32_t(index + count));
    return count;
}
