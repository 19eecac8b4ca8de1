// Takes the engine's frames out of the driver into the jitter buffer. Every
// read asks for the most frames one read can take (2048), so whatever waits in
// the ring is taken, and counts the frames that were real from the ring
// header's readIndex before and after (only the driver moves it; the host maps
// the header read-only). The graph's data thread reads at the start of every
// cycle, so each cycle is served from the freshest frames with no wake-up
// beyond the cycle's own. The ring must be read again before more than 2048
// frames wait, or the driver drops the older ones: from cycles of 512 frames
// on, a thread of the reader's own also reads every 512 frames, which also
// covers a cycle the graph runs late.
//
// Threads: start() and stop() on the main thread, around the driver's startIO
// and stopIO, so the driver's lock is never wanted by the main thread while a
// read may hold it; readInCycle() on the data thread; the reads never run at
// the same time (whoever finds the other reading skips its turn, without
// waiting), so the jitter buffer has one producer at a time. The counts from
// any thread.
#pragma once

#include "FrameFifo.h"

#include <CoreAudio/AudioServerPlugIn.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class DriverBundle;

class DriverReader {
public:
    DriverReader(DriverBundle& bundle, AudioObjectID device, AudioObjectID stream, uint32_t channels, uint32_t rate,
                 FrameFifo& fifo);
    ~DriverReader();
    DriverReader(const DriverReader&) = delete;
    DriverReader& operator=(const DriverReader&) = delete;

    // Maps the ring's header as it is now (after the driver's startIO mapped
    // the ring) and starts reading. Without a ring nothing is read: silence.
    void start();
    // Stops reading and unmaps the header; returns once the thread has ended.
    void stop();

    // Data thread, at the start of a cycle of `cycleFrames`: reads the ring,
    // and tells the reader's thread how long cycles are.
    void readInCycle(uint32_t cycleFrames);

    // Frames the engine wrote that the driver skipped (more waited than one
    // read takes) or that found the jitter buffer full.
    uint64_t framesSkipped() const { return skipped_.load(std::memory_order_relaxed); }
    uint64_t framesRead() const { return read_.load(std::memory_order_relaxed); }

private:
    void run();
    // Reads once unless the other thread is reading.
    void tryRead();
    void readWaiting();
    uint64_t readIndex() const;

    DriverBundle& bundle_;
    const AudioObjectID device_;
    const AudioObjectID stream_;
    const uint32_t rate_;
    FrameFifo& fifo_;
    std::vector<float> block_;

    const void* header_ = nullptr;  // the ring's first page, read-only
    size_t headerBytes_ = 0;
    std::thread thread_;
    std::atomic<bool> active_{false};
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;  // a read is under way
    bool first_ = true;  // the next read is the first since start (under busy_)
    std::atomic<uint32_t> cycleFrames_{0};
    std::atomic<uint64_t> skipped_{0};
    std::atomic<uint64_t> read_{0};
};
