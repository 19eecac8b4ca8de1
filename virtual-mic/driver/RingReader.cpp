#include "RingReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Copies count frames (at most capacity) of one channel from consecutive slots
// starting at the slot of frame `first`, in at most two spans (up to the end of
// the channel, then from its start).
void copySlots(const float* channel, uint32_t capacity, uint64_t first, uint32_t count, float* out)
{
    const uint32_t begin = uint32_t(first % capacity);
    const uint32_t head = std::min(count, capacity - begin);
    std::memcpy(out, channel + begin, head * sizeof(float));
    std::memcpy(out + head, channel, (count - head) * sizeof(float));
}

// Copies frames first … first + count − 1 of one channel. Frame numbers wrap
// past 2^64 back to 0, and unless the capacity divides 2^64 the slot jumps
// there too (frame 2^64 − 1 and frame 0 need not be neighbouring slots), so
// the copy is split at the wrap.
void copyChannel(const float* channel, uint32_t capacity, uint64_t first, uint32_t count, float* out)
{
    const uint64_t beforeWrap = uint64_t(0) - first;  // 0 stands for 2^64
    const uint32_t head = beforeWrap != 0 && beforeWrap < count ? uint32_t(beforeWrap) : count;
    copySlots(channel, capacity, first, head, out);
    copySlots(channel, capacity, 0, count - head, out + head);
}

}  // namespace

uint32_t readRingBlock(VirtualMicSharedRing& ring, uint32_t blockFrames, float* left, float* right)
{
    blockFrames = std::min(blockFrames, kCopyBlockFrames);
    const uint32_t capacity = std::atomic_ref<uint32_t>(ring.capacity).load(std::memory_order_relaxed);
    uint32_t taken = 0;

    if (virtualMicCapacityFits(capacity)) {
        const uint64_t r = std::atomic_ref<uint64_t>(ring.readIndex).load(std::memory_order_relaxed);
        const uint64_t w = std::atomic_ref<uint64_t>(ring.writeIndex).load(std::memory_order_acquire);

        // Slots older than one capacity behind writeIndex already hold newer
        // frames, so never ask for more than the ring can still hold.
        const uint32_t want = std::min({blockFrames, kMaxRingFramesPerBlock, capacity});
        const uint64_t available = w - r;  // a writer that restarted below r reads as "very many"
        uint64_t first = r;
        if (available > want) {
            // Newest frames only. A writer that restarted counting (w behind r)
            // may have fewer than `want` frames in total, and frames before its
            // frame 0 were never written. Indices that merely wrapped past 2^64
            // put w a little ahead of r, modulo 2^64, and keep every frame.
            const bool restarted = r - w < w - r;
            taken = restarted ? uint32_t(std::min<uint64_t>(want, w)) : want;
            first = w - taken;
        } else {
            taken = uint32_t(available);
        }

        if (taken > 0) {
            copyChannel(ring.samples, capacity, first, taken, left);
            copyChannel(ring.samples + capacity, capacity, first, taken, right);
        }
        std::atomic_ref<uint64_t>(ring.readIndex).store(first + taken, std::memory_order_release);
    }

    std::fill(left + taken, left + blockFrames, 0.0f);
    std::fill(right + taken, right + blockFrames, 0.0f);
    return taken;
}
