// Takes one block of frames out of the shared ring: the reader's whole policy
// (how many frames, which ones, where readIndex ends up) in one pure function
// over a mapped ring and two local channels. Real-time safe: no allocation, no
// system call. The caller serialises calls on one ring (the driver holds ioLock).
#pragma once

#include "VirtualMicSharedRing.h"

#include <cstdint>

inline constexpr uint32_t kCopyBlockFrames = 4096;
inline constexpr uint32_t kMaxRingFramesPerBlock = 2048;

// Fills left[0, blockFrames) and right[0, blockFrames) (blockFrames at most
// kCopyBlockFrames): first the frames taken from the ring, then silence. Reads
// capacity, readIndex and writeIndex once each; takes at most
// min(blockFrames, 2048) frames — the newest ones when more are waiting, which
// drops the older ones — and stores readIndex = first frame taken + frames taken.
// A capacity that does not fit the object gives silence and leaves readIndex
// alone. Answers the number of frames taken.
uint32_t readRingBlock(VirtualMicSharedRing& ring, uint32_t blockFrames, float* left, float* right);
