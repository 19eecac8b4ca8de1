// The host publishing "Harmova Mic" to a private PipeWire: what apps see of the
// node, what they record through it, and how the host lives through the
// engine's and PipeWire's comings and goings.

#include "MicHostTesting.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>

namespace mic {
namespace {

TEST_F(MicHostTest, NodeCarriesTheDriversNamesFormatAndClass)
{
    startPipeWire();
    publishNode();

    const auto info = nlohmann::json::parse(*pipewire->nodeInfo(kNodeName));
    const auto& props = info["props"];
    EXPECT_EQ(props.value("node.description", ""), "Harmova Mic");
    EXPECT_EQ(props.value("media.class", ""), "Audio/Source");
    EXPECT_EQ(props.value("device.vendor.name", ""), "Orvane");
    ASSERT_TRUE(info["params"].contains("EnumFormat")) << info.dump(2);
    const auto& format = info["params"]["EnumFormat"][0];
    EXPECT_EQ(format.value("format", ""), "F32LE");
    EXPECT_EQ(format.value("channels", 0), 2);
    EXPECT_EQ(format.value("rate", 0), 48000);

    // Through the pulse server too, where most apps pick their microphone.
    const auto sources = runCommand({"pactl", "list", "sources"});
    EXPECT_NE(sources.output.find("Description: Harmova Mic"), std::string::npos) << sources.output;
    const auto brief = runCommand({"pactl", "list", "short", "sources"});
    EXPECT_NE(brief.output.find(std::string(kNodeName) + "\tPipeWire\tfloat32le 2ch 48000Hz"), std::string::npos)
        << brief.output;
}

class RecordsTheWrittenFrames : public MicHostTest, public ::testing::WithParamInterface<Recorder> {};

TEST_P(RecordsTheWrittenFrames, InOrderBitForBitApartFromTheDriversDrops)
{
    startPipeWire();
    startWriter();
    publishNode();

    const auto frames = record(GetParam(), 3 * 48000);
    const SignalCheck check = checkSignal(frames, kQuantum);
    EXPECT_EQ(check.fault, "");
    // Most of 3 s of real-time writing reaches the file; what the driver drops
    // or pads with silence is the jitter between two clocks, which a busy
    // machine makes larger.
    EXPECT_GT(check.soundFrames, frames.size() / 2) << check.droppedFrames << " dropped";
}

INSTANTIATE_TEST_SUITE_P(Recorders, RecordsTheWrittenFrames, ::testing::Values(Recorder::PipeWire, Recorder::Pulse),
                         [](const auto& info) { return info.param == Recorder::PipeWire ? "PwRecord" : "Parecord"; });

// A ring that is there but must not sound, then the change that makes it sound
// at the next recording.
struct SilentCase {
    const char* name;
    bool makeRing;  // false: no ring object at all
    uint32_t magic;
    uint32_t writerActive;
};

class SilenceUntilTheRingServes : public MicHostTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilenceUntilTheRingServes, ThenSound)
{
    const SilentCase c = GetParam();
    std::unique_ptr<RingWriter> ring;
    if (c.makeRing) {
        ring = std::make_unique<RingWriter>();
        ASSERT_TRUE(ring->ok()) << ring->error();
        ring->setHeader(c.magic, 48000, 16384, c.writerActive);
        ring->writeSignal(16384);
    }
    startPipeWire();
    publishNode();

    const auto silent = record(Recorder::PipeWire, 48000);
    ASSERT_FALSE(silent.empty());
    EXPECT_EQ(soundingFrames(silent), 0u);

    waitUntilIdle();
    if (ring) {
        ring->setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    } else {
        ring = std::make_unique<RingWriter>();  // the engine starts after the host
        ASSERT_TRUE(ring->ok()) << ring->error();
        ring->setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    }
    const auto sound = record(Recorder::PipeWire, 48000, ring.get());
    EXPECT_GT(soundingFrames(sound), 0u);
    EXPECT_EQ(checkSignal(sound, kQuantum).fault, "");
}

INSTANTIATE_TEST_SUITE_P(Rings, SilenceUntilTheRingServes,
                         ::testing::Values(SilentCase{"NoRingYet", false, 0, 0},
                                           SilentCase{"WrongMagic", true, 0x12345678, 1},
                                           SilentCase{"WriterInactive", true, kVirtualMicRingMagic, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicHostTest, RingRecreatedByTheEngineIsReadAtTheNextRecording)
{
    auto first = std::make_unique<RingWriter>();
    ASSERT_TRUE(first->ok()) << first->error();
    first->setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    startPipeWire();
    publishNode();
    EXPECT_GT(soundingFrames(record(Recorder::PipeWire, 48000, first.get())), 0u);

    // The engine starts again: a new object under the same name, numbered on.
    waitUntilIdle();
    first.reset();
    RingWriter second;
    ASSERT_TRUE(second.ok()) << second.error();
    second.setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    second.setWriteIndex(1000000);
    second.setReadIndexForTest(1000000);

    const auto frames = record(Recorder::PipeWire, 48000, &second);
    const auto firstSound = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.left != 0.0f; });
    ASSERT_NE(firstSound, frames.end()) << "silence: the host kept reading the removed ring";
    EXPECT_GE(firstSound->left, RingWriter::signalLeft(1000000));
    EXPECT_EQ(checkSignal(frames, kQuantum).fault, "");
}

// An engine that writes nonsense into the header: the driver plays silence
// (or, for indices that went backwards, the newest frames); the host neither
// dies nor spins while an app records.
struct HostileRing {
    const char* name;
    void (*spoil)(RingWriter& ring);
    bool silent;
};

class SurvivesHostileRing : public MicHostTest, public ::testing::WithParamInterface<HostileRing> {};

TEST_P(SurvivesHostileRing, WithoutCrashingOrSpinning)
{
    RingWriter ring;
    ASSERT_TRUE(ring.ok()) << ring.error();
    ring.setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    ring.writeSignal(16384);
    GetParam().spoil(ring);
    startPipeWire();
    publishNode();

    const auto cpuBefore = host->cpuTime();
    const auto started = std::chrono::steady_clock::now();
    const auto frames = record(Recorder::PipeWire, 2 * 48000);
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const auto cpu = host->cpuTime() - cpuBefore;

    ASSERT_TRUE(host->running()) << readWholeFile(hostLog());
    EXPECT_FALSE(frames.empty());
    if (GetParam().silent)
        EXPECT_EQ(soundingFrames(frames), 0u);
    // A spinning host would use about a core; the reads cost well under 10 %.
    EXPECT_LT(cpu.count(), wall.count() / 4) << cpu.count() << " ms of CPU in " << wall.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Rings, SurvivesHostileRing,
    ::testing::Values(HostileRing{"CapacityZero", [](RingWriter& r) { r.setCapacity(0); }, true},
                      HostileRing{"CapacityBeyondTheObject", [](RingWriter& r) { r.setCapacity(1u << 20); }, true},
                      HostileRing{"WriteIndexBehindReadIndex",
                                  [](RingWriter& r) {
                                      r.setReadIndexForTest(5000000);
                                      r.setWriteIndex(16);
                                  },
                                  false},
                      HostileRing{"ObjectShorterThanTheRecord",
                                  [](RingWriter& r) { r.resizeObject(kVirtualMicRingHeaderBytes + 64); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicHostTest, WaitsForPipeWireAndComesBackAfterItRestarts)
{
    startHost();
    ASSERT_TRUE(waitFor([&] { return readWholeFile(hostLog()).find("waiting") != std::string::npos; }, 10s))
        << readWholeFile(hostLog());
    startPipeWire();
    ASSERT_TRUE(waitFor([&] { return pipewire->hasNode(kNodeName); }, 10s)) << readWholeFile(hostLog());

    pipewire->stop();
    EXPECT_TRUE(host->running());
    startPipeWire();
    EXPECT_TRUE(waitFor([&] { return pipewire->hasNode(kNodeName); }, 3s)) << readWholeFile(hostLog());
    EXPECT_TRUE(host->running());

    // One line for each wait, not one per attempt: between two waits the node
    // was published. (A PipeWire that is ending may still accept the host once,
    // so a restart can make two waits.)
    const std::string log = readWholeFile(hostLog());
    std::vector<std::string> events;
    for (size_t at = 0; at < log.size();) {
        const size_t end = std::min(log.find('\n', at), log.size());
        const std::string line = log.substr(at, end - at);
        if (line.find("waiting") != std::string::npos)
            events.push_back("wait");
        else if (line.find("published") != std::string::npos)
            events.push_back("publish");
        at = end + 1;
    }
    ASSERT_GE(events.size(), 4u) << log;
    EXPECT_EQ(events.front(), "wait") << log;
    EXPECT_EQ(events.back(), "publish") << log;
    EXPECT_EQ(std::adjacent_find(events.begin(), events.end()), events.end()) << log;
}

class EndsCleanlyOn : public MicHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndsCleanlyOn, SignalWhileAnAppRecords)
{
    startPipeWire();
    startWriter();
    publishNode();
    const std::string file = pipewire->folder() + "/recording.raw";
    ChildProcess recorder(recorderCommand(Recorder::PipeWire, file));
    ASSERT_TRUE(waitFor([&] { return fileSize(file) > 0; }, 10s));

    host->signal(GetParam());
    const auto status = host->wait(10s);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(waitFor([&] { return !pipewire->hasNode(kNodeName); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndsCleanlyOn, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

}  // namespace
}  // namespace mic
