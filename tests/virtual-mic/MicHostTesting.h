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
        return {"pw-record", "--target", kNodeName, "--rate", "48000", "--channels", "2", "--format", "f32", file};
    return {"parecord",     "-d",           kNodeName,           "--raw", "--format=float32le",
            "--channels=2", "--rate=48000", "--latency-msec=20", file};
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

// How a recording of the test signal (frame f: left f + 1, right −(f + 1))
// stands against what the driver may deliver: every sounding frame a written
// one, bit for bit, in strictly increasing order; a jump over written frames
// only where the driver dropped the older frames of a full cycle, which then
// carries `quantum` consecutive frames.
struct SignalCheck {
    size_t soundFrames = 0;
    size_t droppedFrames = 0;
    std::string fault;  // empty when the recording keeps the rules
};

inline SignalCheck checkSignal(const std::vector<Frame>& frames, unsigned quantum)
{
    SignalCheck check;
    bool any = false;
    double last = 0;
    size_t fullCycleUntil = 0;  // frames before this index must continue the run
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& fr = frames[i];
        if (fr.left == 0.0f && fr.right == 0.0f) {
            if (i < fullCycleUntil) {
                check.fault = "silence at frame " + std::to_string(i) + " inside a cycle that dropped older frames";
                return check;
            }
            continue;
        }
        const double number = double(fr.left) - 1.0;
        if (fr.left < 1.0f || fr.right != -fr.left || number != double(uint64_t(number))) {
            check.fault = "frame " + std::to_string(i) + " (" + std::to_string(fr.left) + ", " +
                std::to_string(fr.right) + ") was never written";
            return check;
        }
        if (any) {
            if (number <= last) {
                check.fault = "frame " + std::to_string(i) + " repeats or goes back: " + std::to_string(number) +
                    " after " + std::to_string(last);
                return check;
            }
            if (number != last + 1) {
                if (i < fullCycleUntil) {
                    check.fault = "frames skipped at " + std::to_string(i) + " inside a cycle";
                    return check;
                }
                check.droppedFrames += size_t(number - last - 1);
                fullCycleUntil = i + quantum;
            }
        }
        any = true;
        last = number;
        ++check.soundFrames;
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
            std::vector<std::string>{testPaths::vmicHostProgram, "--bundle", testPaths::vmicBundleDir}, std::string(),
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

    // The engine in its own process, writing the test signal in real time.
    void startWriter(int seconds = 60)
    {
        const std::string out = pipewire->folder() + "/writer.out";
        writer = std::make_unique<ChildProcess>(std::vector<std::string>{testPaths::vmicRingWriter, "--rate", "48000",
                                                                         "--chunk", "128", "--seconds",
                                                                         std::to_string(seconds)},
                                                out);
        ASSERT_TRUE(waitFor([&] { return readWholeFile(out).find("ready") != std::string::npos; }, 10s));
    }

    // Records until the file holds `frames` frames (or 20 s pass) and answers
    // them. `feed`, when given, writes the test signal into that ring meanwhile,
    // about as fast as it plays.
    std::vector<Frame> record(Recorder recorder, size_t frames, RingWriter* feed = nullptr)
    {
        static int count = 0;
        const std::string file = pipewire->folder() + "/recording" + std::to_string(++count) + ".raw";
        ChildProcess process(recorderCommand(recorder, file), std::string(),
                             pipewire->folder() + "/recorder" + std::to_string(count) + ".log");
        EXPECT_TRUE(waitFor(
            [&] {
                if (feed != nullptr)
                    feed->writeSignal(2400);  // 50 ms, the poll's period
                return fileSize(file) >= off_t(frames * sizeof(Frame));
            },
            20s))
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
