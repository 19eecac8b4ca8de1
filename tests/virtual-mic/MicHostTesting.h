// What the host's tests share: the host started against the built bundle, the
// engine's writer in its own process, recordings through PipeWire's and the
// pulse server's recorders, and the test signal's rules for a recording.
#pragma once

#include "fixtures/virtual-mic/ChildProcess.h"
#include "fixtures/virtual-mic/PrivatePipeWire.h"
#include "fixtures/virtual-mic/RingWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mic {

using namespace std::chrono_literals;

inline constexpr char kNodeName[] = "com.orvane.harmova.VirtualMic";
inline constexpr unsigned kQuantum = 1024;

struct Frame {
    float left;
    float right;
};

enum class Recorder { PipeWire, Pulse };

inline std::vector<std::string> recorderCommand(Recorder recorder, const std::string& file)
{
    if (recorder == Recorder::PipeWire)
        return atAudioPriority(
            {"pw-record", "--target", kNodeName, "--rate", "48000", "--channels", "2", "--format", "f32", file});
    return atAudioPriority({"parecord", "-d", kNodeName, "--raw", "--format=float32le", "--channels=2",
                            "--rate=48000", "--latency-msec=20", file});
}

inline off_t fileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

inline std::vector<Frame> readFrames(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    std::vector<Frame> frames(bytes.size() / sizeof(Frame));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
    return frames;
}

// What a recording shows of the signal the writer wrote. PipeWire's resampler
// is always in the node's path (the host steers its rate), so frames are not
// compared bit for bit: each signal obeys x[n] = 2c·x[n−1] − x[n−2] per
// channel (c = 1 for the numbered signal, a straight line; c = cos ω for a
// tone), and a frame that breaks the rule by more than resampling ever does is
// a skip, a repeat or a jump; a run of frames silent on both channels is a gap.
struct SignalShape {
    double leftPeriod;  // frames per turn; 0 for the numbered signal
    double rightPeriod;
    double tolerance;  // the largest departure from the rule that is not a break
};
inline constexpr SignalShape kNumbered{0, 0, 0.5};
inline const SignalShape kTone{48000.0 / RingWriter::kToneLeftHz, 48000.0 / RingWriter::kToneRightHz, 0.01};
// The control source's table: the left tone on both channels.
inline const SignalShape kControlTone{48000.0 / RingWriter::kToneLeftHz, 48000.0 / RingWriter::kToneLeftHz, 0.01};

// A stretch of frames that do not go on as written (breaks less than 256
// frames apart are one).
struct Break {
    size_t first = 0;
    size_t last = 0;
    size_t silentFrames = 0;
};

struct RecordingCheck {
    static constexpr size_t kNone = size_t(-1);
    static constexpr size_t kSilentRun = 4;  // frames silent on both channels that make a gap
    size_t soundStart = kNone;  // the first sounding frame
    std::vector<Break> breaks;  // from soundStart + the settling time on

    std::string describe() const
    {
        std::string text = std::to_string(breaks.size()) + " breaks";
        for (size_t i = 0; i < breaks.size() && i < 5; ++i)
            text += "; frames " + std::to_string(breaks[i].first) + "-" + std::to_string(breaks[i].last) + " (" +
                std::to_string(breaks[i].silentFrames) + " silent)";
        return text;
    }
};

// Judges a recording from `settleFrames` after its first sound on (the
// resampler's filter rings where sound starts).
inline RecordingCheck checkRecording(const std::vector<Frame>& frames, const SignalShape& shape,
                                     size_t settleFrames = 4800)
{
    RecordingCheck check;
    auto silent = [](const Frame& f) { return std::fabs(f.left) < 1e-3f && std::fabs(f.right) < 1e-3f; };
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!silent(frames[i])) {
            check.soundStart = i;
            break;
        }
    }
    if (check.soundStart == RecordingCheck::kNone)
        return check;
    const double cl = shape.leftPeriod == 0 ? 1.0 : std::cos(2 * M_PI / shape.leftPeriod);
    const double cr = shape.rightPeriod == 0 ? 1.0 : std::cos(2 * M_PI / shape.rightPeriod);
    size_t quietRun = 0;
    auto flag = [&](size_t i, bool quiet) {
        if (check.breaks.empty() || i > check.breaks.back().last + 256)
            check.breaks.push_back(Break{i, i, 0});
        check.breaks.back().last = i;
        check.breaks.back().silentFrames += quiet ? 1 : 0;
    };
    for (size_t i = std::max<size_t>(check.soundStart + settleFrames, 2); i < frames.size(); ++i) {
        // Both tones cross zero together now and then: silence is a run of frames.
        quietRun = silent(frames[i]) ? quietRun + 1 : 0;
        if (quietRun == RecordingCheck::kSilentRun) {
            for (size_t k = i + 1 - RecordingCheck::kSilentRun; k < i; ++k)
                flag(k, true);
        }
        if (quietRun >= RecordingCheck::kSilentRun) {
            flag(i, true);
            continue;
        }
        const double el = frames[i].left - 2 * cl * frames[i - 1].left + frames[i - 2].left;
        const double er = frames[i].right - 2 * cr * frames[i - 1].right + frames[i - 2].right;
        if (std::fabs(el) > shape.tolerance || std::fabs(er) > shape.tolerance)
            flag(i, false);
    }
    return check;
}

class MicHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PrivatePipeWire::installed())
            GTEST_SKIP() << "PipeWire, WirePlumber, pipewire-pulse or their tools are not installed";
        RingWriter::removeObject();
        pipewire = std::make_unique<PrivatePipeWire>();
        ASSERT_TRUE(pipewire->ok()) << "no private session bus";
    }

    void TearDown() override
    {
        host.reset();
        writer.reset();
        pipewire.reset();
        RingWriter::removeObject();
    }

    void startPipeWire()
    {
        ASSERT_TRUE(pipewire->start()) << "the private PipeWire did not come up";
        ASSERT_TRUE(pipewire->forceQuantum(kQuantum));
    }

    void startHost()
    {
        host = std::make_unique<ChildProcess>(
            atAudioPriority({testPaths::vmicHostProgram, "--bundle", testPaths::vmicBundleDir}), std::string(),
            hostLog());
        ASSERT_TRUE(host->started());
    }

    // Starts the host and waits until PipeWire lists its node.
    void publishNode()
    {
        startHost();
        ASSERT_TRUE(waitFor([&] { return pipewire->hasNode(kNodeName); }, 10s)) << readWholeFile(hostLog());
    }

    // Whether PipeWire runs graph cycles for the node now (an app records).
    bool nodeRunning() const
    {
        const auto info = pipewire->nodeInfo(kNodeName);
        return info && info->find("\"state\":\"running\"") != std::string::npos;
    }

    // Once the node no longer runs, the host has stopped input, and a ring made
    // from now on serves the next recording.
    void waitUntilIdle()
    {
        ASSERT_TRUE(waitFor([&] { return !nodeRunning(); }, 15s)) << readWholeFile(hostLog());
    }

    std::string hostLog() const { return pipewire->folder() + "/host.log"; }

    // The engine in its own process, writing the tone in real time, in
    // lockstep unless `timing` (vmic_ring_writer's --ppm, --jitter-ms) says otherwise.
    void startWriter(int seconds = 60, const std::vector<std::string>& timing = {})
    {
        const std::string out = pipewire->folder() + "/writer.out";
        std::vector<std::string> command{testPaths::vmicRingWriter, "--rate", "48000", "--chunk", "128", "--tone",
                                         "--seconds", std::to_string(seconds)};
        command.insert(command.end(), timing.begin(), timing.end());
        writer = std::make_unique<ChildProcess>(atAudioPriority(command), out);
        ASSERT_TRUE(waitFor([&] { return readWholeFile(out).find("ready") != std::string::npos; }, 10s));
    }

    // Records until the file holds `frames` frames (or 30 s pass) and answers them.
    std::vector<Frame> record(Recorder recorder, size_t frames)
    {
        static int count = 0;
        const std::string file = pipewire->folder() + "/recording" + std::to_string(++count) + ".raw";
        ChildProcess process(recorderCommand(recorder, file), std::string(),
                             pipewire->folder() + "/recorder" + std::to_string(count) + ".log");
        EXPECT_TRUE(waitFor([&] { return fileSize(file) >= off_t(frames * sizeof(Frame)); }, 30s))
            << "the recorder wrote " << fileSize(file) << " bytes";
        process.signal(SIGINT);
        process.wait(5s);
        return readFrames(file);
    }

    std::unique_ptr<PrivatePipeWire> pipewire;
    std::unique_ptr<ChildProcess> host;
    std::unique_ptr<ChildProcess> writer;
};

inline size_t soundingFrames(const std::vector<Frame>& frames)
{
    size_t n = 0;
    for (const Frame& f : frames)
        n += (f.left != 0.0f || f.right != 0.0f) ? 1 : 0;
    return n;
}

}  // namespace mic
