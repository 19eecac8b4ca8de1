// The host publishing "Harmova Mic" to a private PipeWire: what apps see of the
// node, what they record through it, and how the host lives through the
// engine's and PipeWire's comings and goings.

#include "MicHostTesting.h"

#include "fixtures/virtual-mic/PacedWriter.h"
#include "RingReader.h"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cerrno>

#include <algorithm>
#include <thread>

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

TEST_P(RecordsTheWrittenFrames, WithoutAGapOrARepeat)
{
    startPipeWire();
    startWriter();
    publishNode();

    const auto frames = record(GetParam(), 3 * 48000);
    const RecordingCheck check = checkRecording(frames, kTone);
    ASSERT_NE(check.soundStart, RecordingCheck::kNone) << "silence";
    EXPECT_TRUE(check.breaks.empty()) << check.describe();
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
        ring->writeTone(16384);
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
    PacedWriter engine(*ring, PacedWriter::Timing{.tone = true});
    const RecordingCheck check = checkRecording(record(Recorder::PipeWire, 48000), kTone);
    ASSERT_NE(check.soundStart, RecordingCheck::kNone) << "still silent";
    EXPECT_TRUE(check.breaks.empty()) << check.describe();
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
    {
        PacedWriter engine(*first, PacedWriter::Timing{});
        EXPECT_GT(soundingFrames(record(Recorder::PipeWire, 48000)), 0u);
    }

    // The engine starts again: a new object under the same name, numbered on.
    waitUntilIdle();
    first.reset();
    RingWriter second;
    ASSERT_TRUE(second.ok()) << second.error();
    second.setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    second.setWriteIndex(1000000);
    second.setReadIndexForTest(1000000);

    PacedWriter engine(second, PacedWriter::Timing{});
    const auto frames = record(Recorder::PipeWire, 48000);
    const RecordingCheck check = checkRecording(frames, kNumbered);
    ASSERT_NE(check.soundStart, RecordingCheck::kNone) << "silence: the host kept reading the removed ring";
    // Past the resampler's ringing where sound starts: the new ring's frames.
    ASSERT_LT(check.soundStart + 64, frames.size());
    EXPECT_GE(frames[check.soundStart + 64].left, RingWriter::signalLeft(1000000));
    EXPECT_TRUE(check.breaks.empty()) << check.describe();
}

// The engine's writing breaks off while an app records: silence for the
// break, then sound again from the frames written after it, with no burst of
// older frames and no further gap.
struct BreakCase {
    const char* name;
    // Breaks the writing off; answers the ring's writeIndex when it resumed.
    uint64_t (*interrupt)(RingWriter& ring, PacedWriter& engine);
    size_t leastSilentFrames;
};

class SoundAgainAfter : public MicHostTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(SoundAgainAfter, SilenceWithoutABurstOrAClickStorm)
{
    RingWriter ring;
    ASSERT_TRUE(ring.ok()) << ring.error();
    ring.setHeader(kVirtualMicRingMagic, 48000, 16384, 1);
    PacedWriter engine(ring, PacedWriter::Timing{});
    startPipeWire();
    publishNode();
    const std::string file = pipewire->folder() + "/recording.raw";
    ChildProcess recorder(recorderCommand(Recorder::PipeWire, file));
    ASSERT_TRUE(waitFor([&] { return fileSize(file) >= off_t(72000 * sizeof(Frame)); }, 20s));
    const uint64_t resumedAt = GetParam().interrupt(ring, engine);
    const off_t resumedBytes = fileSize(file);
    ASSERT_TRUE(waitFor([&] { return fileSize(file) >= resumedBytes + off_t(72000 * sizeof(Frame)); }, 20s));
    recorder.signal(SIGINT);
    recorder.wait(5s);

    const auto frames = readFrames(file);
    const RecordingCheck check = checkRecording(frames, kNumbered);
    ASSERT_EQ(check.breaks.size(), 1u) << check.describe();
    const Break& gap = check.breaks.front();
    EXPECT_GE(gap.silentFrames, GetParam().leastSilentFrames) << check.describe();
    // Sound comes back from the driver's first read after the break, which
    // takes the newest frames that waited, one read's worth at most; the half
    // second before them is never heard. (At this quantum the cycle and the
    // buffer's target, 3072 frames, are more than that read holds, so the read
    // and not the target bounds it.)
    ASSERT_LT(gap.last + 64, frames.size());
    EXPECT_GE(frames[gap.last + 64].left, RingWriter::signalLeft(resumedAt - kMaxRingFramesPerBlock))
        << check.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, SoundAgainAfter,
    ::testing::Values(BreakCase{"WriterInactiveHalfASecond",
                                [](RingWriter& ring, PacedWriter&) {
                                    // The engine keeps writing but says the frames are not for the driver.
                                    ring.setWriterActive(false);
                                    std::this_thread::sleep_for(500ms);
                                    const uint64_t at = ring.writeIndex();
                                    ring.setWriterActive(true);
                                    return at;
                                },
                                12000},
                      BreakCase{"EngineStalls200Milliseconds",
                                [](RingWriter& ring, PacedWriter& engine) {
                                    // No frame exists for the stall: the engine goes on from where it was.
                                    const uint64_t at = ring.writeIndex();
                                    engine.stall(200ms);
                                    std::this_thread::sleep_for(250ms);
                                    return at;
                                },
                                4800}),
    [](const auto& info) { return std::string(info.param.name); });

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

// Which node PipeWire lists under the host's name: a node published again is another.
std::string nodeSerial(const PrivatePipeWire& pipewire)
{
    const auto info = pipewire.nodeInfo(kNodeName);
    if (!info)
        return "(none)";
    const auto props = nlohmann::json::parse(*info)["props"];
    return props.contains("object.serial") ? props["object.serial"].dump() : "(no serial)";
}

TEST_F(MicHostTest, SecondHostSaysSoAndTheFirstKeepsItsNode)
{
    startPipeWire();
    publishNode();
    const std::string serial = nodeSerial(*pipewire);

    const std::string out = pipewire->folder() + "/second.out";
    const std::string err = pipewire->folder() + "/second.err";
    ChildProcess second({testPaths::vmicHostProgram, "--bundle", testPaths::vmicBundleDir}, out, err);
    const auto status = second.wait(10s);
    ASSERT_TRUE(status.has_value()) << "the second host still runs";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string message = readWholeFile(err);
    EXPECT_NE(message.find("another host"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(readWholeFile(out), "");

    EXPECT_TRUE(host->running());
    EXPECT_EQ(nodeSerial(*pipewire), serial);
}

TEST_F(MicHostTest, CoreErrorIsLoggedAndTheNodeAndTheRecordingGoOn)
{
    startPipeWire();
    startWriter();
    publishNode();
    const std::string serial = nodeSerial(*pipewire);
    const std::string file = pipewire->folder() + "/recording.raw";
    ChildProcess recorder(recorderCommand(Recorder::PipeWire, file));
    ASSERT_TRUE(waitFor([&] { return fileSize(file) >= off_t(48000 * sizeof(Frame)); }, 20s));

    const auto injected =
        runCommand({testPaths::vmicCoreError, std::to_string(host->pid()), std::to_string(EINVAL)}, 10s);
    ASSERT_EQ(injected.exitStatus, 0) << "PipeWire did not take the error";
    ASSERT_TRUE(waitFor([&] { return readWholeFile(hostLog()).find("error") != std::string::npos; }, 5s))
        << readWholeFile(hostLog());
    const off_t after = fileSize(file);
    ASSERT_TRUE(waitFor([&] { return fileSize(file) >= after + off_t(96000 * sizeof(Frame)); }, 20s));
    recorder.signal(SIGINT);
    recorder.wait(5s);

    EXPECT_TRUE(host->running());
    EXPECT_EQ(nodeSerial(*pipewire), serial);
    EXPECT_EQ(readWholeFile(hostLog()).find("published again"), std::string::npos) << readWholeFile(hostLog());
    const RecordingCheck check = checkRecording(readFrames(file), kTone);
    EXPECT_TRUE(check.breaks.empty()) << check.describe();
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
