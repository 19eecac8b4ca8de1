#include "FillKeeper.h"

#include <algorithm>
#include <cstring>

namespace {

// What the engine's blocks and the scheduling of its thread and the graph's
// make the arrival of frames vary by: 10 ms, or two cycles where cycles are longer (a graph at long cycles asks for latency,
// and a cycle it runs late, or twice at once, is as long), up to 2048 frames.
constexpr uint32_t kJitterFrames = 480;
constexpr uint32_t kMaxJitterFrames = 2048;
// A machine whose scheduling outgrows that buffers more after each underrun,
// and comes back down slowly once the underruns stay away.
constexpr uint32_t kExtraStepFrames = 128;
constexpr uint32_t kMaxExtraFrames = 2048;
constexpr uint32_t kExtraDecayFrames = 32;
constexpr uint64_t kCleanSeconds = 10;
// The fill error the loop reacts to at most, and the largest rate change it
// asks for: far beyond what two sound cards' clocks differ by.
constexpr double kMaxErrorFrames = 512;
constexpr double kMaxCorrection = 0.005;
// The most input frames one cycle may need: the longest cycle at the fastest ratio.
constexpr uint32_t kInputFrames = 8192 + 8192 / 64;

}  // namespace

FillKeeper::FillKeeper(FrameFifo& fifo, uint32_t channels, uint32_t rate)
    : fifo_(fifo), channels_(channels), rate_(rate != 0 ? rate : 48000), input_(size_t(kInputFrames) * channels)
{
    int error = 0;
    resampler_ = src_new(SRC_SINC_FASTEST, int(channels), &error);
    spa_dll_init(&dll_);
}

FillKeeper::~FillKeeper()
{
    if (resampler_ != nullptr)
        src_delete(resampler_);
}

uint32_t FillKeeper::targetFrames(uint32_t cycleFrames)
{
    return cycleFrames <= kJitterFrames ? kJitterFrames : std::min(2 * cycleFrames, kMaxJitterFrames);
}

uint32_t FillKeeper::target(uint32_t cycleFrames) const
{
    return targetFrames(cycleFrames) + extra_;
}

void FillKeeper::restartLoop(uint32_t cycleFrames)
{
    spa_dll_init(&dll_);
    spa_dll_set_bw(&dll_, SPA_DLL_BW_MIN, cycleFrames, rate_);
    dllCycle_ = cycleFrames;
    ratio_ = 1.0;
}

void FillKeeper::startSounding(uint32_t cycleFrames, uint32_t target)
{
    const uint32_t waiting = fifo_.size();
    if (waiting > cycleFrames + target)
        skipped_.fetch_add(fifo_.skip(waiting - cycleFrames - target), std::memory_order_relaxed);
    pending_ = 0;
    if (resampler_ != nullptr)
        src_reset(resampler_);
    restartLoop(cycleFrames);
    sounding_ = true;
}

uint32_t FillKeeper::resample(float* out, uint32_t frames)
{
    if (resampler_ == nullptr)
        return fifo_.pop(out, frames);
    uint32_t made = 0;
    // A few passes at most: the resampler keeps some input of its own, and
    // takes more only once it has made what it could from that.
    for (int pass = 0; pass < 4 && made < frames; ++pass) {
        const uint32_t want =
            std::min<uint32_t>(kInputFrames, uint32_t(double(frames - made) * ratio_) + 8);
        if (pending_ < want)
            pending_ += fifo_.pop(&input_[size_t(pending_) * channels_], want - pending_);
        SRC_DATA data{};
        data.data_in = input_.data();
        data.input_frames = long(pending_);
        data.data_out = out + size_t(made) * channels_;
        data.output_frames = long(frames - made);
        data.src_ratio = 1.0 / ratio_;
        if (src_process(resampler_, &data) != 0)
            break;
        made += uint32_t(data.output_frames_gen);
        const uint32_t used = uint32_t(data.input_frames_used);
        pending_ -= used;
        std::memmove(input_.data(), &input_[size_t(used) * channels_], size_t(pending_) * channels_ * sizeof(float));
        if (data.output_frames_gen == 0 && used == 0)
            break;  // nothing left to make frames from
    }
    return made;
}

void FillKeeper::serve(float* out, uint32_t frames)
{
    if (restart_.exchange(false, std::memory_order_acquire)) {
        // What the last run left is another ring's, or long past.
        fifo_.skip(fifo_.size());
        sounding_ = false;
    }
    const uint32_t target = this->target(frames);
    const size_t samples = size_t(frames) * channels_;
    if (!sounding_) {
        if (fifo_.size() < frames + target) {
            std::memset(out, 0, samples * sizeof(float));
            return;
        }
        startSounding(frames, target);
    }

    const uint32_t made = resample(out, frames);
    if (made < frames) {
        // The engine fell behind: silence for what is missing, then silence
        // until the target is back, rather than a click every cycle.
        std::memset(out + size_t(made) * channels_, 0, size_t(frames - made) * channels_ * sizeof(float));
        filled_.fetch_add(frames - made, std::memory_order_relaxed);
        underruns_.fetch_add(1, std::memory_order_relaxed);
        sounding_ = false;
        extra_ = std::min(extra_ + kExtraStepFrames, kMaxExtraFrames);
        cleanFrames_ = 0;
        return;
    }

    cleanFrames_ += frames;
    if (cleanFrames_ >= kCleanSeconds * rate_) {
        cleanFrames_ = 0;
        extra_ -= std::min(extra_, kExtraDecayFrames);
    }
    const uint32_t left = waiting();
    if (left > target + std::max<uint32_t>(4 * target, 2048)) {
        // Far more than the loop can take in smoothly (the graph stopped
        // asking for a while): back to the target at once.
        skipped_.fetch_add(fifo_.skip(left - target), std::memory_order_relaxed);
        restartLoop(frames);
        return;
    }
    if (frames != dllCycle_) {
        spa_dll_set_bw(&dll_, SPA_DLL_BW_MIN, frames, rate_);
        dllCycle_ = frames;
    }
    // A fill above the target makes the loop's answer rise above 1: the
    // buffer is then taken a little faster than the graph plays it.
    const double error = std::clamp(double(target) - double(left), -kMaxErrorFrames, kMaxErrorFrames);
    ratio_ = std::clamp(spa_dll_update(&dll_, error), 1.0 - kMaxCorrection, 1.0 + kMaxCorrection);
}
