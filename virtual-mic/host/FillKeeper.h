// Serves each graph cycle from the jitter buffer and holds the buffer's fill
// at a small target, so the engine's timing and the machine's scheduling never
// reach the recording. The fill's error steers, through a delay-locked loop,
// the ratio at which libsamplerate turns the buffer's frames into the cycle's:
// two clocks that drift apart cost neither a dropped nor a repeated frame, and
// each cycle gets exactly the frames the graph asked for. Only the edges drop
// or fill: a buffer that ran dry (the engine stalled or stopped) plays silence
// until it holds the target again, raising the target a little (lowered again
// slowly while no underrun follows), and the frames beyond the target when
// sound starts are skipped, so a writer that starts again is heard from its
// newest frames, with no burst of old ones.
//
// Threads: serve() on the graph's data thread only (the buffer's consumer);
// restart() and the counts from any thread. serve() takes no lock, allocates
// nothing and makes no system call.
#pragma once

#include "FrameFifo.h"

#include <samplerate.h>
#include <spa/utils/dll.h>

#include <atomic>
#include <cstdint>
#include <vector>

class FillKeeper {
public:
    FillKeeper(FrameFifo& fifo, uint32_t channels, uint32_t rate);
    ~FillKeeper();
    FillKeeper(const FillKeeper&) = delete;
    FillKeeper& operator=(const FillKeeper&) = delete;

    // The fill kept beyond a cycle of `cycleFrames`, before any underrun raised it.
    static uint32_t targetFrames(uint32_t cycleFrames);

    // Writes `frames` interleaved frames into `out`: the buffer's frames at
    // the loop's ratio, else silence.
    void serve(float* out, uint32_t frames);

    // Any thread: the next cycle starts afresh, from an empty buffer, silent
    // until the buffer holds the target again (input restarted).
    void restart() { restart_.store(true, std::memory_order_release); }

    // Silent frames played because the buffer ran dry while sounding, the
    // times that happened, and frames skipped to come back to the target.
    uint64_t framesFilled() const { return filled_.load(std::memory_order_relaxed); }
    uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    uint64_t framesSkipped() const { return skipped_.load(std::memory_order_relaxed); }

private:
    void startSounding(uint32_t cycleFrames, uint32_t target);
    void restartLoop(uint32_t cycleFrames);
    uint32_t target(uint32_t cycleFrames) const;
    // Frames waiting for the resampler: in the buffer and taken out already.
    uint32_t waiting() const { return fifo_.size() + pending_; }
    // Resamples into out[0, frames); answers the frames made.
    uint32_t resample(float* out, uint32_t frames);

    FrameFifo& fifo_;
    const uint32_t channels_;
    const uint32_t rate_;
    SRC_STATE* resampler_ = nullptr;
    std::vector<float> input_;  // frames taken from the buffer, not yet resampled
    uint32_t pending_ = 0;
    spa_dll dll_{};
    uint32_t dllCycle_ = 0;
    double ratio_ = 1.0;  // input frames per output frame
    bool sounding_ = false;
    uint32_t extra_ = 0;  // added to the target after underruns
    uint64_t cleanFrames_ = 0;  // frames served since the last underrun or decay
    std::atomic<bool> restart_{false};
    std::atomic<uint64_t> filled_{0};
    std::atomic<uint64_t> underruns_{0};
    std::atomic<uint64_t> skipped_{0};
};
