/*
 * Publishes the driver's device as a PipeWire source node and runs its main loop. One FrameFifo is
 * shared by the reader, which fills it from the driver, and the keeper, which serves each graph
 * cycle from it. connect and disconnect build and tear down the core and the stream. Stream states
 * start and stop the driver's input. Lost connections and failed streams are put right from a
 * one-shot retry timer on the loop's own thread, never inside the callback that reported them.
 */
#include "MicNode.h"

#include "DriverBundle.h"
#include "HostLog.h"

#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

// Often enough that a restarted PipeWire sees the node again well within 3 s.
constexpr long kRetryMilliseconds = 250;
// Eight times the largest read, far more than the fill the host keeps.
constexpr uint32_t kFifoFrames = 16384;

}  // namespace

// fifo_ is declared before reader_ and keeper_ and is built first; both hold a reference to it, so
// reordering those members would hand them an unbuilt buffer.
MicNode::MicNode(DriverBundle& bundle, AudioObjectID device, DeviceDescription description)
    : bundle_(bundle), device_(device), description_(std::move(description)),
      fifo_(kFifoFrames, description_.channels),
      reader_(bundle, device, description_.stream, description_.channels, description_.sampleRate, fifo_),
      keeper_(fifo_, description_.channels, description_.sampleRate)
{
    mainLoop_ = pw_main_loop_new(nullptr);
    pw_loop* loop = pw_main_loop_get_loop(mainLoop_);
    context_ = pw_context_new(loop, nullptr, 0);
    retryTimer_ = pw_loop_add_timer(loop, &MicNode::onRetry, this);
    // Signals are delivered through the loop, so onSignal runs on the loop's thread rather than in
    // a signal handler.
    pw_loop_add_signal(loop, SIGTERM, &MicNode::onSignal, this);
    pw_loop_add_signal(loop, SIGINT, &MicNode::onSignal, this);
}

MicNode::~MicNode()
{
    // The stream and the core go before the context and the loop they were made from.
    disconnect();
    if (context_ != nullptr)
        pw_context_destroy(context_);
    if (mainLoop_ != nullptr)
        pw_main_loop_destroy(mainLoop_);
}

int MicNode::run()
{
    if (mainLoop_ == nullptr || context_ == nullptr) {
        HostLog::fatal("cannot create a PipeWire loop and context");
        return 1;
    }
    // A PipeWire that is not running yet is not fatal: the timer keeps trying every 250 ms while
    // the loop runs.
    if (!connect())
        retryLater(kRetryMilliseconds);
    pw_main_loop_run(mainLoop_);
    // The loop has ended, so input is stopped and the node removed before the totals are logged.
    disconnect();
    HostLog::line("stopped; \"%s\" is gone after %llu graph cycles, %llu of them without a buffer to fill; "
                  "%llu frames read, %llu silent frames filled in %llu underruns, %llu frames skipped in the "
                  "ring and %llu in the buffer",
                  description_.name.c_str(), static_cast<unsigned long long>(cycles_.load()),
                  static_cast<unsigned long long>(cyclesWithoutBuffer_.load()),
                  static_cast<unsigned long long>(reader_.framesRead()),
                  static_cast<unsigned long long>(keeper_.framesFilled()),
                  static_cast<unsigned long long>(keeper_.underruns()),
                  static_cast<unsigned long long>(reader_.framesSkipped()),
                  static_cast<unsigned long long>(keeper_.framesSkipped()));
    return 0;
}

bool MicNode::connect()
{
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_ == nullptr) {
        if (!loggedWaiting_) {
            HostLog::line("PipeWire does not answer (%s); waiting for it", std::strerror(errno));
            loggedWaiting_ = true;
        }
        return false;
    }
    // The event tables are built once and shared by every connect; only the hooks belong to this
    // object.
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = &MicNode::onCoreError;
        return events;
    }();
    pw_core_add_listener(core_, &coreListener_, &coreEvents, this);

    pw_properties* props =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CLASS, "Audio/Source", PW_KEY_NODE_NAME,
                          description_.uid.c_str(), PW_KEY_NODE_DESCRIPTION, description_.name.c_str(), nullptr);
    if (!description_.manufacturer.empty())
        pw_properties_set(props, PW_KEY_DEVICE_VENDOR_NAME, description_.manufacturer.c_str());
    stream_ = pw_stream_new(core_, description_.name.c_str(), props);
    if (stream_ == nullptr) {
        HostLog::line("PipeWire refused the stream (%s)", std::strerror(errno));
        disconnect();
        return false;
    }
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = &MicNode::onStreamStateChanged;
        events.process = &MicNode::onProcess;
        return events;
    }();
    pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);

    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = description_.sampleRate;
    info.channels = description_.channels;
    // Two channels are given front left and right; any other count is marked unpositioned.
    if (info.channels == 2) {
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
    } else {
        info.flags = SPA_AUDIO_FLAG_UNPOSITIONED;
    }
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // RT_PROCESS runs onProcess on the data thread, and MAP_BUFFERS gives it d.data already
    // mapped.
    const auto flags =
        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) {
        HostLog::line("PipeWire refused to connect the stream");
        disconnect();
        return false;
    }
    HostLog::line("%s \"%s\" (%s, %u Hz, %u channels)", everPublished_ ? "published again" : "published",
                  description_.name.c_str(), description_.uid.c_str(), description_.sampleRate, description_.channels);
    everPublished_ = true;
    // Cleared so that a later outage is logged once again.
    loggedWaiting_ = false;
    return true;
}

void MicNode::disconnect()
{
    // Input stops first, so the reader and the driver's IO end before the stream they serve is
    // destroyed.
    stopInput();
    if (stream_ != nullptr) {
        spa_hook_remove(&streamListener_);
        pw_stream_destroy(stream_);
        stream_ = nullptr;
    }
    if (core_ != nullptr) {
        spa_hook_remove(&coreListener_);
        pw_core_disconnect(core_);
        core_ = nullptr;
    }
}

void MicNode::retryLater(long milliseconds)
{
    // 250 gives {0 s, 250000000 ns}; 1500 gives {1 s, 500000000 ns}.
    timespec value{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    if (value.tv_sec == 0 && value.tv_nsec == 0)
        value.tv_nsec = 1;  // an all-zero time disarms the timer
    // A zero interval makes the timer fire once.
    timespec interval{0, 0};
    pw_loop_update_timer(pw_main_loop_get_loop(mainLoop_), retryTimer_, &value, &interval, false);
}

void MicNode::startInput()
{
    // STREAMING can be reported again without a pause in between; this guard stops a second
    // StartIO.
    if (inputRunning_)
        return;
    // StartIO maps the ring before reader_.start() maps its header. The keeper is restarted so the
    // next cycle drops what is left from an earlier run.
    bundle_.api().StartIO(bundle_.driver(), device_, 0);
    keeper_.restart();
    reader_.start();
    inputRunning_ = true;
    HostLog::line("input started");
}

void MicNode::stopInput()
{
    if (!inputRunning_)
        return;
    // The reader ends before StopIO, so no read holds the driver while it stops.
    reader_.stop();
    bundle_.api().StopIO(bundle_.driver(), device_, 0);
    // The driver keeps its mapping until the device goes; a fresh device maps
    // whatever ring exists at the next start.
    bundle_.api().DestroyDevice(bundle_.driver(), device_);
    AudioObjectID device = kAudioObjectUnknown;
    // The device's ID is fixed, so the data thread's copy of it stays right.
    bundle_.api().CreateDevice(bundle_.driver(), nullptr, nullptr, &device);
    inputRunning_ = false;
    HostLog::line("input stopped");
}

void MicNode::onProcess(void* data)
{
    auto* self = static_cast<MicNode*>(data);
    // Counted before the dequeue, so cycles without a buffer are in the total too.
    self->cycles_.fetch_add(1, std::memory_order_relaxed);
    pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
    if (b == nullptr) {
        self->cyclesWithoutBuffer_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    spa_data& d = b->buffer->datas[0];
    const uint32_t channels = self->description_.channels;
    const uint32_t stride = 4 * channels;
    // A buffer with no mapped memory goes back unfilled.
    if (d.data == nullptr) {
        pw_stream_queue_buffer(self->stream_, b);
        return;
    }
    // Stereo with maxsize 8192 bytes gives a stride of 8 and 1024 frames; a request for 256 frames
    // lowers that to 256.
    uint32_t frames = d.maxsize / stride;
    if (b->requested != 0 && b->requested < frames)
        frames = uint32_t(b->requested);

    // The read comes before the serve, so this cycle is served from the freshest frames.
    self->reader_.readInCycle(frames);
    self->keeper_.serve(static_cast<float*>(d.data), frames);
    // The chunk tells PipeWire how many bytes of the buffer hold frames.
    d.chunk->offset = 0;
    d.chunk->stride = int32_t(stride);
    d.chunk->size = frames * stride;
    pw_stream_queue_buffer(self->stream_, b);
}

void MicNode::onStreamStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error)
{
    auto* self = static_cast<MicNode*>(data);
    switch (state) {
    case PW_STREAM_STATE_STREAMING:
        self->startInput();
        break;
    // The stream is dropped from the timer at the loop's next turn, not from inside its own state
    // event.
    case PW_STREAM_STATE_ERROR:
        HostLog::line("the stream failed (%s); publishing again", error ? error : "no reason given");
        self->stopInput();
        self->reconnect_ = true;
        self->retryLater(0);
        break;
    default:
        self->stopInput();
        break;
    }
}

void MicNode::onCoreError(void* data, uint32_t id, int, int res, const char* message)
{
    auto* self = static_cast<MicNode*>(data);
    // Only EPIPE reported on the core object means the connection itself is gone.
    if (id != PW_ID_CORE || res != -EPIPE) {
        // An answer to one request (a refused parameter, a bad object): the
        // connection and the node stand, and a recording goes on.
        HostLog::line("PipeWire reported an error on object %u (%s); the node stays", id,
                      message ? message : std::strerror(-res));
        return;
    }
    HostLog::line("lost PipeWire (%s); waiting for it to come back", message ? message : std::strerror(-res));
    // Set so that connect's retries do not log the wait a second time.
    self->loggedWaiting_ = true;
    self->stopInput();
    // The core and the stream go from the loop, not from inside their own events.
    self->reconnect_ = true;
    self->retryLater(0);
}

void MicNode::onRetry(void* data, uint64_t)
{
    auto* self = static_cast<MicNode*>(data);
    // The broken core and stream are dropped first, so connect starts from nothing.
    if (self->reconnect_) {
        self->reconnect_ = false;
        self->disconnect();
    }
    // A non-null core means the node is up; otherwise the next try is 250 ms away.
    if (self->core_ == nullptr && !self->connect())
        self->retryLater(kRetryMilliseconds);
}

void MicNode::onSignal(void* data, int)
{
    // Ends pw_main_loop_run in run(), which then disconnects and returns 0.
    pw_main_loop_quit(static_cast<MicNode*>(data)->mainLoop_);
}
