// The driver's device published to PipeWire as an Audio/Source node, driven
// the way the audio server drives the driver: startIO when the node starts
// running, one read-input operation per graph cycle straight into the node's
// buffer, stopIO when it pauses. The host keeps no ring logic: what each cycle
// gets is the driver's decision.
//
// Threads: everything runs on the main loop's thread except the cycle's read,
// which runs on PipeWire's real-time data thread and calls only the driver's
// IO operations (no allocation, no lock of ours, no log line).
//
// Life: publishes when PipeWire answers, waits (logging once) while it does
// not, and publishes again after PipeWire restarts. After every pause the
// device is destroyed and created again, so the next start maps the ring
// afresh: a ring the engine created or re-created since is picked up then.
// SIGTERM and SIGINT stop input, remove the node and end run() with status 0.
#pragma once

#include "DeviceDescription.h"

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

    // Counted on the data thread, reported when the host ends.
    std::atomic<uint64_t> cycles_{0};
    std::atomic<uint64_t> cyclesWithoutBuffer_{0};

    bool inputRunning_ = false;
    bool reconnect_ = false;  // the connection broke: drop it at the next retry
    bool loggedWaiting_ = false;
    bool everPublished_ = false;
};
