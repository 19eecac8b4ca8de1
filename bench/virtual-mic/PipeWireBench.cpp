// vmic_pipewire_bench [seconds [quanta [host…]]]: LudwellVirtualMicHost against a private
// PipeWire, the engine's ring written in real time at 48 kHz by this process,
// the audio programs at real-time priority where the machine allows it (as
// rtkit gives them on a desktop; see atAudioPriority),
// pw-record attached, for `seconds` (default 60) at quantum 256 and at 1024,
// first on an idle machine and then with a busy process on every core (at the
// same priority as everything else). Beside the host, in the same graph and
// the same run, a minimal source (vmic_floor_source) with a recorder of its
// own: the floor. Prints per run:
// - the recording's gaps: stretches where the tone does not go on as written
//   (a jump, a repeat, a run of silence), the host's and the floor's;
// - the latency: the delay from the frame at each wrap of a count on the
//   right channel (every 65536 frames, 1.4 s) being published into the ring
//   to its arrival in the recorder's file, median and worst;
// - the host's CPU use (% of one core) and wake-ups per second (context
//   switches of all its threads), beside the floor's, and their ratios;
// - the host's own account of what it filled and skipped (its last log line).
// And the machine's load average, since every figure depends on it.
// `quanta` is a comma-separated list (default 256,1024). Hosts given by path
// (another build of the host, say) run one after the other at each load and
// quantum, so that a change is measured in the conditions of what it changes.

#include "fixtures/virtual-mic/ChildProcess.h"
#include "fixtures/virtual-mic/ChunkClock.h"
#include "fixtures/virtual-mic/PrivatePipeWire.h"
#include "fixtures/virtual-mic/RingWriter.h"
#include "support/TestPaths.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kChunk = 128;  // frames per write, as the engine's blocks
constexpr uint64_t kWrap = 65536;  // the marker channel counts 1 … kWrap, then again
constexpr double kWrapNear = 1024;  // a drop from this near the top to this near 0 is a wrap

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Context switches of every thread of a process so far: its wake-ups.
uint64_t wakeups(pid_t pid)
{
    uint64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::strtoull(line.substr(line.find(':') + 1).c_str(), nullptr, 10);
        }
    }
    closedir(dir);
    return total;
}

// Writes the tone (left) and a count that wraps every kWrap frames (right) in
// real time, and notes when each wrap's first frame became visible to the reader.
class Writer {
public:
    Writer(RingWriter& ring, size_t seconds) : ring_(ring), published_(seconds * kRate / kWrap + 30)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Writer()
    {
        stop_ = true;
        thread_.join();
    }
    // When the last wrap published before `time` was: the recording's wrap
    // that arrives at `time` is that one, as wraps lie 1.4 s apart.
    Clock::time_point lastWrapBefore(Clock::time_point time) const
    {
        Clock::time_point last{};
        for (const auto& at : published_) {
            const Clock::time_point t{Clock::duration(at.load())};
            if (t != Clock::time_point{} && t <= time)
                last = std::max(last, t);
        }
        return last;
    }

private:
    void run()
    {
        sched_param priority{};
        priority.sched_priority = 20;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // as the engine's audio thread, where allowed
        ChunkClock clock(long(1e9 * kChunk / kRate));
        float left[kChunk], right[kChunk];
        while (!stop_) {
            const uint64_t first = ring_.writeIndex();
            for (uint32_t k = 0; k < kChunk; ++k) {
                left[k] = RingWriter::toneLeft(first + k);
                right[k] = float((first + k) % kWrap + 1);
            }
            ring_.writeFrames(left, right, kChunk);
            const uint64_t wrap = (first + kChunk - 1) / kWrap;
            if (wrap * kWrap >= first && wrap < published_.size())
                published_[wrap] = Clock::now().time_since_epoch().count();
            clock.waitForNextChunk();
        }
    }

    RingWriter& ring_;
    std::vector<std::atomic<Clock::rep>> published_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Follows a growing recording, the host's or the floor's, frame by frame as it arrives.
class Follower {
public:
    Follower(std::string file, bool markers) : file_(std::move(file)), markers_(markers) {}

    // Reads what arrived; `onWrap` gets the arrival time of each wrap of the host's signal.
    template<typename OnWrap> void poll(Clock::time_point now, OnWrap onWrap)
    {
        if (!in_.is_open()) {
            in_.open(file_, std::ios::binary);
            return;
        }
        in_.clear();
        in_.read(bytes_.data(), std::streamsize(bytes_.size()));
        const size_t got = size_t(in_.gcount());
        if (got % 8 != 0)
            in_.seekg(-std::streamoff(got % 8), std::ios::cur);
        for (size_t i = 0; i + 8 <= got; i += 8) {
            float f[2];
            std::memcpy(f, &bytes_[i], 8);
            take(f[0], f[1], now, onWrap);
        }
    }

    uint64_t frames = 0;
    uint64_t gaps = 0;

private:
    // The left channel is the fixtures' tone (both channels, for the floor):
    // a gap is a stretch where it does not go on, or a run of silence. The
    // host's right channel counts up to kWrap and starts again: each wrap marks
    // a known frame for the latency.
    template<typename OnWrap> void take(float left, float right, Clock::time_point now, OnWrap onWrap)
    {
        const bool silent = std::fabs(left) < 1e-3f;
        ++frames;
        if (!started_ && !silent) {
            started_ = true;
            startFrame_ = frames;
        }
        const double c = std::cos(2 * M_PI * RingWriter::kToneLeftHz / kRate);
        const bool broken = std::fabs(left - 2 * c * x1_ + x2_) > 0.01;
        // The resampler smooths the drop over a few frames and rings around it.
        if (right > double(kWrap) - kWrapNear)
            lastTop_ = frames;
        if (markers_ && started_ && right < kWrapNear && lastTop_ != 0 && frames - lastTop_ < 64) {
            onWrap(now);
            lastTop_ = 0;
        }
        quiet_ = silent ? quiet_ + 1 : 0;
        if (started_ && frames > startFrame_ + 4800 && (broken || quiet_ == 4) && frames > lastBreak_ + 256) {
            ++gaps;
            lastBreak_ = frames;
        }
        x2_ = x1_;
        x1_ = left;
    }

    std::string file_;
    bool markers_;  // the right channel carries the wrapping count
    std::ifstream in_;
    std::vector<char> bytes_ = std::vector<char>(1 << 20);
    bool started_ = false;
    uint64_t startFrame_ = 0;
    uint64_t lastBreak_ = 0;
    uint64_t quiet_ = 0;
    double x1_ = 0, x2_ = 0;
    uint64_t lastTop_ = 0;  // the last frame near the top of the count
};

struct Figures {
    uint64_t gaps = 0, floorGaps = 0;
    double cpuPercent = 0, floorCpuPercent = 0;
    double wakeupsPerSecond = 0, floorWakeupsPerSecond = 0;
    std::vector<double> delaysMs;
    std::string hostSummary;
};

Figures measure(PrivatePipeWire& pipewire, const std::string& hostProgram, unsigned quantum, size_t seconds)
{
    Figures figures;
    pipewire.forceQuantum(quantum);
    RingWriter ring;
    ring.setHeader(kVirtualMicRingMagic, kRate, kVirtualMicRingMaxCapacity, 1);
    Writer writer(ring, seconds);

    const std::string tag = std::to_string(quantum);
    const std::string hostLog = pipewire.folder() + "/host-" + tag + ".log";
    ChildProcess host(atAudioPriority({hostProgram, "--bundle", testPaths::vmicBundleDir}),
                      std::string(), hostLog);
    ChildProcess floor(atAudioPriority({testPaths::vmicFloorSource, "vmic-floor"}));
    if (!waitFor([&] { return pipewire.hasNode("com.orvane.harmova.VirtualMic") && pipewire.hasNode("vmic-floor"); },
                 20s)) {
        std::fprintf(stderr, "vmic_pipewire_bench: the nodes did not appear\n%s", readWholeFile(hostLog).c_str());
        std::exit(1);
    }
    const std::string file = pipewire.folder() + "/bench-" + tag + ".raw";
    const std::string floorFile = pipewire.folder() + "/floor-" + tag + ".raw";
    auto recorder = [](const char* target, const std::string& out) {
        return atAudioPriority({"pw-record", "--target", target, "--rate", "48000", "--channels", "2", "--format",
                                "f32", out});
    };
    ChildProcess micRecorder(recorder("com.orvane.harmova.VirtualMic", file));
    ChildProcess floorRecorder(recorder("vmic-floor", floorFile));
    Follower mic(file, true);
    Follower floorFollower(floorFile, false);

    std::this_thread::sleep_for(1s);  // both running
    const auto start = Clock::now();
    const auto cpu = host.cpuTime();
    const auto floorCpu = floor.cpuTime();
    const uint64_t wakes = wakeups(host.pid());
    const uint64_t floorWakes = wakeups(floor.pid());
    const auto end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const auto now = Clock::now();
        mic.poll(now, [&](Clock::time_point arrived) {
            const auto at = writer.lastWrapBefore(arrived);
            if (at != Clock::time_point{})
                figures.delaysMs.push_back(std::chrono::duration<double, std::milli>(arrived - at).count());
        });
        floorFollower.poll(now, [](Clock::time_point) {});
        std::this_thread::sleep_for(1ms);
    }
    const double wallS = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuPercent = 0.1 * double((host.cpuTime() - cpu).count()) / wallS;
    figures.floorCpuPercent = 0.1 * double((floor.cpuTime() - floorCpu).count()) / wallS;
    figures.wakeupsPerSecond = double(wakeups(host.pid()) - wakes) / wallS;
    figures.floorWakeupsPerSecond = double(wakeups(floor.pid()) - floorWakes) / wallS;
    figures.gaps = mic.gaps;
    figures.floorGaps = floorFollower.gaps;
    micRecorder.signal(SIGINT);
    floorRecorder.signal(SIGINT);
    micRecorder.wait(5s);
    floorRecorder.wait(5s);
    floor.stop();
    host.stop();
    const std::string log = readWholeFile(hostLog);
    const size_t at = log.rfind("after ");
    figures.hostSummary = at == std::string::npos ? "(no summary)" : log.substr(at, log.find('\n', at) - at);
    return figures;
}

// A busy process on every core, at the priority of everything else.
class CoreLoad {
public:
    CoreLoad()
    {
        for (long i = 0, n = sysconf(_SC_NPROCESSORS_ONLN); i < n; ++i)
            busy_.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{"sh", "-c", "while :; do :; done"}));
    }

private:
    std::vector<std::unique_ptr<ChildProcess>> busy_;
};

}  // namespace

int main(int argc, char** argv)
{
    const size_t seconds = argc > 1 ? size_t(std::atoi(argv[1])) : 60;
    std::vector<unsigned> quanta;
    for (const char* q = argc > 2 ? argv[2] : "256,1024"; *q != '\0';) {
        char* end = nullptr;
        const unsigned long quantum = std::strtoul(q, &end, 10);
        if (end == q || quantum == 0 || quantum > 8192) {
            std::fprintf(stderr, "vmic_pipewire_bench: quanta are numbers from 1 to 8192, split by commas\n");
            return 2;
        }
        quanta.push_back(unsigned(quantum));
        q = *end == ',' ? end + 1 : end;
    }
    std::vector<std::string> hosts(argv + std::min(argc, 3), argv + argc);
    if (hosts.empty())
        hosts.push_back(testPaths::vmicHostProgram);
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
    for (const bool loaded : {false, true}) {
        std::unique_ptr<CoreLoad> load;
        if (loaded)
            load = std::make_unique<CoreLoad>();
        for (unsigned quantum : quanta) for (const std::string& hostProgram : hosts) {
            const std::string before = loadAverage();
            Figures f = measure(pipewire, hostProgram, quantum, seconds);
            std::sort(f.delaysMs.begin(), f.delaysMs.end());
            const double median = f.delaysMs.empty() ? 0 : f.delaysMs[f.delaysMs.size() / 2];
            const double worst = f.delaysMs.empty() ? 0 : f.delaysMs.back();
            std::printf("%s, quantum %4u, %zu s (load %s -> %s)%s%s:\n"
                        "  gaps: host %llu, floor %llu\n"
                        "  latency, ring to file: median %.1f ms, worst %.1f ms (%zu wraps)\n"
                        "  CPU: host %.2f %%, floor %.2f %% of a core (x%.2f); wake-ups/s: host %.0f, floor %.0f "
                        "(x%.2f)\n"
                        "  host: %s\n",
                        loaded ? "busy process on every core" : "idle machine", quantum, seconds, before.c_str(),
                        loadAverage().c_str(), hosts.size() > 1 ? ", " : "",
                        hosts.size() > 1 ? hostProgram.c_str() : "", static_cast<unsigned long long>(f.gaps),
                        static_cast<unsigned long long>(f.floorGaps), median, worst, f.delaysMs.size(),
                        f.cpuPercent, f.floorCpuPercent, f.floorCpuPercent > 0 ? f.cpuPercent / f.floorCpuPercent : 0,
                        f.wakeupsPerSecond, f.floorWakeupsPerSecond,
                        f.floorWakeupsPerSecond > 0 ? f.wakeupsPerSecond / f.floorWakeupsPerSecond : 0,
                        f.hostSummary.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
