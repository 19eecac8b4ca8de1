// vmic_pipewire_bench [seconds]: LudwellVirtualMicHost against a private
// PipeWire, the engine's ring written in real time at 48 kHz by this process,
// pw-record attached, for `seconds` (default 60) at quantum 256 and at 1024.
// Prints per quantum:
// - the recording's gaps: written frames the recording misses (the driver's
//   drop rule skips frames only when more than a cycle's worth waits, and that
//   cycle is then full: any other gap is counted apart) and silent frames
//   between sounding ones (the ring ran dry);
// - the host's graph cycles without a buffer to fill (from its last log line);
// - the host's CPU use in % of one core over the recording, beside the
//   recorder's (another client of the same graph) for scale;
// - the delay from a marker frame published into the ring (one a second) to
//   its arrival in the recorder's file: median and worst.
// And the machine's load average, since every figure depends on it.

#include "fixtures/virtual-mic/ChildProcess.h"
#include "fixtures/virtual-mic/ChunkClock.h"
#include "fixtures/virtual-mic/PrivatePipeWire.h"
#include "fixtures/virtual-mic/RingWriter.h"
#include "support/TestPaths.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChunk = 128;  // frames per write, as the engine's blocks

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Figures {
    uint64_t recorded = 0;
    uint64_t missing = 0;
    uint64_t silentInside = 0;
    uint64_t outsideDropRule = 0;  // jumps not followed by a full cycle of frames
    double cpuPercent = 0;
    double recorderCpuPercent = 0;  // pw-record in the same graph, for scale
    std::vector<double> markerDelaysMs;
    std::string hostSummary;
};

// Writes the test signal in real time and notes when each marker frame
// (every kRate-th) became visible to the reader.
class Writer {
public:
    explicit Writer(RingWriter& ring, size_t seconds) : ring_(ring), published_(seconds + 30)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Writer()
    {
        stop_ = true;
        thread_.join();
    }
    // When marker m (frame m × kRate) was published; zero time when not yet.
    Clock::time_point published(size_t marker) const
    {
        return marker < published_.size() ? Clock::time_point(Clock::duration(published_[marker].load()))
                                          : Clock::time_point{};
    }

private:
    void run()
    {
        ChunkClock clock(long(1e9 * kChunk / kRate));
        while (!stop_) {
            const uint64_t first = ring_.writeIndex();
            ring_.writeSignal(kChunk);
            const uint64_t marker = (first + kChunk - 1) / kRate;
            if (marker * kRate >= first && marker < published_.size())
                published_[marker] = Clock::now().time_since_epoch().count();
            clock.waitForNextChunk();
        }
    }

    RingWriter& ring_;
    std::vector<std::atomic<Clock::rep>> published_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Figures measure(PrivatePipeWire& pipewire, unsigned quantum, size_t seconds)
{
    Figures figures;
    pipewire.forceQuantum(quantum);
    RingWriter ring;
    ring.setHeader(kVirtualMicRingMagic, kRate, kVirtualMicRingMaxCapacity, 1);
    Writer writer(ring, seconds);

    const std::string hostLog = pipewire.folder() + "/host-" + std::to_string(quantum) + ".log";
    ChildProcess host({testPaths::vmicHostProgram, "--bundle", testPaths::vmicBundleDir}, std::string(), hostLog);
    if (!waitFor([&] { return pipewire.hasNode("com.orvane.harmova.VirtualMic"); }, 20s)) {
        std::fprintf(stderr, "vmic_pipewire_bench: the node did not appear\n%s", readWholeFile(hostLog).c_str());
        std::exit(1);
    }

    const std::string file = pipewire.folder() + "/bench-" + std::to_string(quantum) + ".raw";
    ChildProcess recorder({"pw-record", "--target", "com.orvane.harmova.VirtualMic", "--rate", "48000", "--channels",
                           "2", "--format", "f32", file});
    // Follow the file as it grows: each frame's arrival time for the markers.
    std::ifstream in;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    Clock::time_point windowStart{};
    std::chrono::milliseconds cpuStart{};
    std::chrono::milliseconds recorderCpuStart{};
    bool any = false;
    double last = 0;
    uint64_t silentRun = 0;  // silence so far after the last sounding frame
    uint64_t fullCycleLeft = 0;  // frames the last dropping cycle still owes
    std::vector<char> bytes(1 << 20);
    while (Clock::now() < end + 2s) {
        if (!in.is_open()) {
            in.open(file, std::ios::binary);
            std::this_thread::sleep_for(1ms);
            continue;
        }
        in.clear();
        in.read(bytes.data(), std::streamsize(bytes.size() / 8 * 8));
        const size_t got = size_t(in.gcount());
        const auto now = Clock::now();
        if (got % 8 != 0)
            in.seekg(-std::streamoff(got % 8), std::ios::cur);
        for (size_t i = 0; i + 8 <= got; i += 8) {
            float left = 0, right = 0;
            std::memcpy(&left, &bytes[i], 4);
            std::memcpy(&right, &bytes[i + 4], 4);
            if (now >= end)
                break;
            if (left == 0.0f && right == 0.0f) {
                if (any)
                    ++silentRun;
                if (fullCycleLeft > 0) {
                    ++figures.outsideDropRule;
                    fullCycleLeft = 0;
                }
                continue;
            }
            const double number = double(left) - 1.0;
            if (!any) {
                windowStart = now;
                cpuStart = host.cpuTime();
                recorderCpuStart = recorder.cpuTime();
            } else if (number > last + 1) {
                figures.missing += uint64_t(number - last - 1);
                if (fullCycleLeft > 0)
                    ++figures.outsideDropRule;
                fullCycleLeft = quantum;
            }
            figures.silentInside += silentRun;
            silentRun = 0;
            if (fullCycleLeft > 0)
                --fullCycleLeft;
            any = true;
            last = number;
            ++figures.recorded;
            const uint64_t frame = uint64_t(number);
            if (frame % kRate == 0) {
                const auto published = writer.published(frame / kRate);
                if (published != Clock::time_point{})
                    figures.markerDelaysMs.push_back(
                        std::chrono::duration<double, std::milli>(now - published).count());
            }
        }
        if (now >= end)
            break;
        if (got == 0)
            std::this_thread::sleep_for(1ms);
    }
    const auto wall = Clock::now() - windowStart;
    const double wallMs = std::chrono::duration<double, std::milli>(wall).count();
    figures.cpuPercent = 100.0 * double((host.cpuTime() - cpuStart).count()) / wallMs;
    figures.recorderCpuPercent = 100.0 * double((recorder.cpuTime() - recorderCpuStart).count()) / wallMs;
    recorder.signal(SIGINT);
    recorder.wait(5s);
    host.stop();
    const std::string log = readWholeFile(hostLog);
    const size_t at = log.rfind("after ");
    figures.hostSummary = at == std::string::npos ? "(no summary)" : log.substr(at, log.find('\n', at) - at);
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t seconds = argc > 1 ? size_t(std::atoi(argv[1])) : 60;
    if (!PrivatePipeWire::installed()) {
        std::fprintf(stderr, "vmic_pipewire_bench: PipeWire and its tools are not installed\n");
        return 1;
    }
    RingWriter::removeObject();
    PrivatePipeWire pipewire;
    if (!pipewire.start()) {
        std::fprintf(stderr, "vmic_pipewire_bench: the private PipeWire did not start\n");
        return 1;
    }
    std::printf("load average before: %s\n", loadAverage().c_str());
    for (unsigned quantum : {256u, 1024u}) {
        Figures f = measure(pipewire, quantum, seconds);
        std::sort(f.markerDelaysMs.begin(), f.markerDelaysMs.end());
        const double median = f.markerDelaysMs.empty() ? 0 : f.markerDelaysMs[f.markerDelaysMs.size() / 2];
        const double worst = f.markerDelaysMs.empty() ? 0 : f.markerDelaysMs.back();
        std::printf("quantum %4u, %zu s: %llu frames recorded, %llu written frames missing (%llu gaps outside the "
                    "drop rule), %llu silent frames between sounding ones; host CPU %.2f %% of a core (pw-record %.2f "
                    "%%); marker delay median %.1f ms, worst %.1f ms "
                    "(%zu markers); host: %s\n",
                    quantum, seconds, static_cast<unsigned long long>(f.recorded),
                    static_cast<unsigned long long>(f.missing), static_cast<unsigned long long>(f.outsideDropRule),
                    static_cast<unsigned long long>(f.silentInside), f.cpuPercent, f.recorderCpuPercent, median, worst,
                    f.markerDelaysMs.size(), f.hostSummary.c_str());
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
