// The driver's device published to PipeWire as an Audio/Source node, driven
// the way an audio server drives the driver: startIO when the node starts
// running, stopIO when it pauses, and in between a reader that takes whatever
// the engine wrote into a jitter buffer, from which each graph cycle is served
// at a rate that keeps the buffer's fill small and steady (DriverReader,
// FillKeeper). The driver's read rule stays the driver's: the host only reads
// often enough that it never has a reason to drop.
//
// Threads: the main loop's thread for everything but the reads (the reader's
// own thread) and the serving of each cycle (PipeWire's data thread, which
// takes only the jitter buffer's frames: no driver call, no lock, no
// allocation, no log line).
//
// Life: publishes when PipeWire answers, waits (logging once) while it does
// not, and publishes again after PipeWire restarts. After every pause the
// device is destroyed and created again, so the next start maps the ring
// afresh: a ring the engine created or re-created since is picked up then.
// SIGTERM and SIGINT stop input, remove the node and end run() with status 0.
#pragma once

#include "DeviceDescription.h"
#include "DriverReader.h"
#include "FillKeeper.h"
#include "FrameFifo.h"

#include <pipewire/pipewire.h>
#include <spa/utils/hook.h>

#include <atomic>
#include <cstdint>

class DriverBundle;

class MicNode {
public:
    MicNode(DriverBundle& bundle, AudioObjectID device, DeviceDescription description);
    ~MicNode();
    MicNode(const MicNode&) = delete;
    MicNode& operator=(const MicNode&) = delete;

    // Runs until SIGTERM or SIGINT; answers the exit status.
    int run();

private:
    bool connect();
    void disconnect();
    // Arms the retry timer; 0 runs it at the loop's next turn.
    void retryLater(long milliseconds);
    void startInput();
    void stopInput();

    static void onProcess(void* data);
    static void onStreamStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
    static void onCoreError(void* data, uint32_t id, int seq, int res, const char* message);
    static void onRetry(void* data, uint64_t expirations);
    static void onSignal(void* data, int signal);

    DriverBundle& bundle_;
    AudioObjectID device_;
    DeviceDescription description_;

    pw_main_loop* mainLoop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_source* retryTimer_ = nullptr;
    spa_hook coreListener_{};
    spa_hook streamListener_{};

    FrameFifo fifo_;
    DriverReader reader_;
    FillKeeper keeper_;

    // Counted on the data thread, reported when the host ends.
    std::atomic<uint64_t> cycles_{0};
    std::atomic<uint64_t> cyclesWithoutBuffer_{0};

    bool inputRunning_ = false;
    bool reconnect_ = false;  // the connection broke: drop it at the next retry
    bool loggedWaiting_ = false;
    bool everPublished_ = false;
};
