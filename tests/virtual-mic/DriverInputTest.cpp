// Input: what each read-input cycle delivers from the engine's ring, and the
// device's zero time stamps.

#include "DriverFixture.h"

#include <mach/mach_time.h>

#include <ctime>
#include <functional>

namespace {

using DriverInput = DriverFixture;

// Marks a Stretch as silence, where both channels must be 0.0f, instead of a first ring frame
// number.
constexpr uint64_t kSilence = ~uint64_t(0);

// The frame number `n` frames before the indices wrap past 2^64.
constexpr uint64_t before2To64(uint64_t n)
{
    // Unsigned subtraction wraps around, so 0 − n is 2^64 − n. For example, n = 4 gives the frame
    // that is four frames before the wrap.
    return uint64_t(0) - n;
}

// A stretch of the delivered buffer: `count` frames that are either ring frames
// first, first + 1, … or silence.
struct Stretch {
    // Ring frame number of the stretch's first frame, or kSilence.
    uint64_t first;
    uint32_t count;
};

// One table row: how to build the ring, how many frames to request, and what every frame of the
// delivered stereo buffer must be.
struct RingCase {
    const char* name;
    // Passed to makeRing as the object size. A size smaller than a full ring tests the length
    // check.
    size_t objectBytes;  // 0: no object at all
    std::function<void(RingWriter&)> prepare;
    uint32_t frames;
    std::vector<Stretch> expected;
    // Expected writer-side read index after the request. Failed validation leaves it at 0, and
    // rows that consume frames expect the write index.
    std::optional<uint64_t> readIndexAfter;  // nullopt: not checked (no object)
    // When true, input is stopped between StartIO and the read, so the device is not running.
    bool stopBeforeReading = false;
};

// Lets gtest print a parameter by its row name instead of dumping its bytes.
void PrintTo(const RingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RingCases : public DriverFixture, public ::testing::WithParamInterface<RingCase> {};

TEST_P(RingCases, DeliverTheRightFrames)
{
    const RingCase& c = GetParam();
    if (c.objectBytes > 0) {
        // The header is set to rate 48000 and capacity 16384 before prepare runs. Each row's
        // prepare then writes frames or overrides single header fields.
        RingWriter& ring = makeRing(48000, 16384, c.objectBytes);
        c.prepare(ring);
    }
    host().startUp();
    api().StartIO(driver(), 3, 0);
    if (c.stopBeforeReading)
        api().StopIO(driver(), 3, 0);

    // The buffer is interleaved stereo: left of frame k sits at 2k and right at 2k + 1.
    const std::vector<float> buffer = host().readInput(c.frames);

    size_t frame = 0;
    for (const Stretch& s : c.expected) {
        for (uint32_t k = 0; k < s.count; ++k, ++frame) {
            ASSERT_LT(frame, c.frames);
            // Ring frames carry a test signal that can be computed from the frame number, so each
            // delivered sample points back to exactly one ring frame.
            const float wantLeft = s.first == kSilence ? 0.0f : RingWriter::signalLeft(s.first + k);
            const float wantRight = s.first == kSilence ? 0.0f : RingWriter::signalRight(s.first + k);
            ASSERT_EQ(buffer[2 * frame], wantLeft) << "left of frame " << frame;
            ASSERT_EQ(buffer[2 * frame + 1], wantRight) << "right of frame " << frame;
        }
    }
    // Catches a table row whose stretches add up to fewer frames than were requested.
    EXPECT_EQ(frame, c.frames) << "the expectation must cover the whole buffer";
    if (c.readIndexAfter) {
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->readIndex(), *c.readIndexAfter);
    }
}

// Worked example of the first row: 700 frames are waiting and 512 are asked for. The read takes
// only the newest 512 (700 − 512 = 188 … 699), drops the older ones, and moves the read index to
// 700. One cycle takes at most 2048 ring frames: with 5000 waiting, a 3000-frame request gives
// 2952 … 4999 and then 952 frames of silence.
const RingCase kRingCases[] = {
    {"SevenHundredWaitingFiveTwelveAskedGivesTheNewest",
     kVirtualMicRingBytes,
     [](RingWriter& r) { r.writeSignal(700); },
     512,
     {{188, 512}},
     700},
    {"ThreeHundredWaitingFiveTwelveAskedGivesThemThenSilence",
     kVirtualMicRingBytes,
     [](RingWriter& r) { r.writeSignal(300); },
     512,
     {{0, 300}, {kSilence, 212}},
     300},
    {"FiveThousandWaitingThreeThousandAskedTakesAtMost2048",
     kVirtualMicRingBytes,
     [](RingWriter& r) { r.writeSignal(5000); },
     3000,
     {{2952, 2048}, {kSilence, 952}},
     5000},
    {"FiveThousandFrameRequestIsTwoBlocks",
     kVirtualMicRingBytes,
     [](RingWriter& r) { r.writeSignal(5000); },
     5000,
     {{2952, 2048}, {kSilence, 2048}, {kSilence, 904}},
     5000},
    {"FiveThousandFrameRequestWithFewWaiting",
     kVirtualMicRingBytes,
     [](RingWriter& r) { r.writeSignal(1000); },
     5000,
     {{0, 1000}, {kSilence, 4000}},
     1000},
    {"EmptyRingIsSilenceAndLeavesReadIndex",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         // Write and read index both stand at 40, so nothing is waiting. The read gives silence
         // and leaves the index at 40.
         r.writeSignal(40);
         r.setReadIndexForTest(40);
     },
     512,
     {{kSilence, 512}},
     40},
    {"FramesWrapAroundTheEndOfTheRing",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         // Capacity 1000 with both indices at 900: the 300 frames fill slots 900…999 and then
         // 0…199. They are still delivered in frame order 900…1199.
         r.setCapacity(1000);
         r.setWriteIndex(900);
         r.setReadIndexForTest(900);
         r.writeSignal(300);  // slots 900…999, then 0…199
     },
     512,
     {{900, 300}, {kSilence, 212}},
     1200},
    {"WrongMagicIsSilence",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         r.writeSignal(300);
         // Any value other than the expected magic makes the header invalid for every request, so
         // nothing is read.
         r.setMagic(0x12345678);
     },
     512,
     {{kSilence, 512}},
     0},
    {"InactiveWriterIsSilence",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         r.writeSignal(300);
         r.setWriterActive(false);
     },
     512,
     {{kSilence, 512}},
     0},
    {"StoppedDeviceIsSilence",
     kVirtualMicRingBytes,
     [](RingWriter& r) { r.writeSignal(300); },
     512,
     {{kSilence, 512}},
     0,
     true},
    {"NoRingObjectIsSilence", 0, nullptr, 512, {{kSilence, 512}}, std::nullopt},
    {"WriterRestartedBelowReadIndexGivesItsNewestFrames",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         // A read index far above the write index is treated as a restarted writer. From 600
         // frames it delivers the newest 512 (600 − 512 = 88 … 599).
         r.setReadIndexForTest(10000);
         r.writeSignal(600);
     },
     512,
     {{88, 512}},
     600},
    {"WriterRestartedWithFewerFramesThanAskedGivesOnlyThose",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         r.setReadIndexForTest(10000);
         r.writeSignal(100);
     },
     512,
     {{0, 100}, {kSilence, 412}},
     100},
    {"ShortObjectIsNeverRead",
     4096,
     [](RingWriter& r) {
         // Only the header is valid here. The object is 4096 bytes, so no read is attempted and
         // the index stays 0.
         r.setCapacity(1000);  // fits this object, yet the object is shorter than a ring
         r.setWriteIndex(300);
     },
     512,
     {{kSilence, 512}},
     0},
    {"CapacityZeroIsSilence",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         r.writeSignal(300);
         // Capacity 0 is rejected before any slot arithmetic that would divide by it.
         r.setCapacity(0);
     },
     512,
     {{kSilence, 512}},
     0},
    {"CapacityAboveTheObjectIsSilence",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         r.writeSignal(300);
         // One more than the 16384 frames the fixture's header was made with, so the header asks
         // for more than the object holds and is rejected.
         r.setCapacity(16385);
     },
     512,
     {{kSilence, 512}},
     0},
    {"CapacitySmallerThanTheRequestGivesOnlyWhatTheRingHolds",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         // Only the last 100 of the 700 frames are still in slots. The read gives 600 … 699, then
         // 412 frames of silence, and the index moves to 700.
         r.setCapacity(100);
         r.writeSignal(700);
     },
     512,
     {{600, 100}, {kSilence, 412}},
     700},
    // Slots follow the frame number modulo 2^64, then modulo the capacity, so a
    // capacity that does not divide 2^64 jumps back to slot 0 after the wrap.
    {"IndicesWrappingPast2To64ContinueAtSlotZero",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         // (2^64 − 4) mod 1000 is 612. After the wrap, frame 0 maps to slot 0, not 616, which is
         // why the table expects slots 612…615 and then 0…3.
         r.setCapacity(1000);
         r.setWriteIndex(before2To64(4));
         r.setReadIndexForTest(before2To64(4));
         r.writeSignal(8);  // slots 612…615, then 0…3
     },
     512,
     {{before2To64(4), 8}, {kSilence, 504}},
     4},
    {"NewestFramesAcross2To64AreNotTakenForARestartedWriter",
     kVirtualMicRingBytes,
     [](RingWriter& r) {
         // The indices start 600 before the wrap and 700 frames are written, so the write index
         // ends at 100. Measured modulo 2^64, 700 frames are waiting. This is not a restart, even
         // though 100 is numerically below the read index. The newest 512 start at 100 − 512 =
         // 2^64 − 412.
         r.setCapacity(1000);
         r.setWriteIndex(before2To64(600));
         r.setReadIndexForTest(before2To64(600));
         r.writeSignal(700);  // writeIndex ends at 100
     },
     512,
     {{before2To64(412), 512}},
     100},
};

// Each test is named after its row's name field.
INSTANTIATE_TEST_SUITE_P(Ring, RingCases, ::testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverInput, ConsecutiveCyclesContinueWhereTheLastStopped)
{
    // The default rate and capacity are used. Each cycle writes exactly as many frames as it then
    // reads.
    RingWriter& ring = makeRing();
    host().startUp();
    api().StartIO(driver(), 3, 0);
    ring.writeSignal(512);
    // The second read must start at frame 512, exactly where the first one stopped. Both together
    // advance the read index to 1024.
    auto first = host().readInput(512);
    ring.writeSignal(512);
    auto second = host().readInput(512);
    EXPECT_EQ(first[0], RingWriter::signalLeft(0));
    EXPECT_EQ(first[2 * 511], RingWriter::signalLeft(511));
    EXPECT_EQ(second[0], RingWriter::signalLeft(512));
    EXPECT_EQ(second[2 * 511 + 1], RingWriter::signalRight(1023));
    EXPECT_EQ(ring.readIndex(), 1024u);
}

TEST_F(DriverInput, OtherOperationsLeaveTheBufferAlone)
{
    RingWriter& ring = makeRing();
    ring.writeSignal(300);
    host().startUp();
    api().StartIO(driver(), 3, 0);
    std::vector<float> buffer(1024, 7.0f);
    // Arguments after the device are stream 4, client 0, operation, and 512 frames. A non-read
    // operation must leave the pre-filled buffer untouched and consume no ring frames.
    EXPECT_EQ(api().DoIOOperation(driver(), 3, 4, 0, fourCC("wmix"), 512, nullptr, buffer.data(), nullptr), 0);
    EXPECT_EQ(buffer, std::vector<float>(1024, 7.0f));
    EXPECT_EQ(ring.readIndex(), 0u);
}

TEST_F(DriverInput, OnlyReadInputIsDoneInPlace)
{
    host().startUp();
    Boolean willDo = false, inPlace = false;
    // Read-input is the only operation the driver takes on, yet in-place is reported true for
    // every operation. Null out pointers are tolerated.
    EXPECT_EQ(api().WillDoIOOperation(driver(), 3, 0, kAudioServerPlugInIOOperationReadInput, &willDo, &inPlace), 0);
    EXPECT_TRUE(willDo);
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(api().WillDoIOOperation(driver(), 3, 0, fourCC("wmix"), &willDo, &inPlace), 0);
    EXPECT_FALSE(willDo);
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(api().WillDoIOOperation(driver(), 3, 0, kAudioServerPlugInIOOperationReadInput, nullptr, nullptr), 0);
}

TEST_F(DriverInput, StartFindsARingThatAppearedAfterInitialisation)
{
    host().startUp();
    // The ring appears only after initialisation. StartIO maps it anyway; frames[199] is the right
    // channel of frame 99.
    RingWriter& ring = makeRing();
    ring.writeSignal(100);
    api().StartIO(driver(), 3, 0);
    const auto frames = host().readInput(100);
    EXPECT_EQ(frames[0], RingWriter::signalLeft(0));
    EXPECT_EQ(frames[199], RingWriter::signalRight(99));
}

TEST_F(DriverInput, MagicIsCheckedAgainAtEveryRequest)
{
    RingWriter& ring = makeRing();
    host().startUp();
    api().StartIO(driver(), 3, 0);
    // With magic 0 the request yields 200 zero floats (100 stereo frames) and does not consume
    // anything. Once the magic is restored, the same frames are delivered from frame 0.
    ring.setMagic(0);
    ring.writeSignal(100);
    EXPECT_EQ(host().readInput(100), std::vector<float>(200, 0.0f));
    ring.setMagic(kVirtualMicRingMagic);
    EXPECT_EQ(host().readInput(100)[0], RingWriter::signalLeft(0));
}

TEST_F(DriverInput, ZeroRequestAndNullBufferAreHarmless)
{
    RingWriter& ring = makeRing();
    ring.writeSignal(100);
    host().startUp();
    api().StartIO(driver(), 3, 0);
    // A zero-frame request and a null buffer both return 0 without touching the ring, so the read
    // index stays 0.
    EXPECT_EQ(
        api().DoIOOperation(driver(), 3, 4, 0, kAudioServerPlugInIOOperationReadInput, 0, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(
        api().DoIOOperation(driver(), 3, 4, 0, kAudioServerPlugInIOOperationReadInput, 512, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(ring.readIndex(), 0u);
}

// ---- zero time stamps ----

struct TimeStamp {
    // Preset to values the driver must overwrite. The test before any start expects sample time 0
    // and host time 0.
    Float64 sampleTime = -1;
    UInt64 hostTime = 0;
    UInt64 seed = 0;
};

TimeStamp zeroTimeStamp()
{
    TimeStamp t;
    DriverFixture::host().api().GetZeroTimeStamp(DriverFixture::host().driver(), 3, 0, &t.sampleTime, &t.hostTime,
                                                 &t.seed);
    return t;
}

// Sleeps until an absolute point on CLOCK_MONOTONIC. The existing comment notes that host time
// counts its nanoseconds, so a host time can be used directly as the deadline.
void sleepUntilHostTime(UInt64 target)
{
    // The stand-in clock counts nanoseconds of the monotonic clock.
    const timespec at{time_t(target / 1000000000u), long(target % 1000000000u)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

TEST_F(DriverInput, ZeroTimeStampsFollowWholePeriodsFromTheStart)
{
    // At 192000 Hz the period is 1e9 / 192000 × 8192 ≈ 42666667 ns.
    makeRing(192000);  // a short period: 8192 frames ≈ 42.7 ms
    host().startUp();
    const Float64 period = 1e9 / 192000.0 * 8192.0;

    // Scheduling delays can push a sample past the period it aims at; try again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // If the clock could not be sampled within one period of the start, the expected values
        // would be off by a period, so the attempt is retried instead of failed.
        const UInt64 before = mach_absolute_time();
        api().StartIO(driver(), 3, 0);
        const UInt64 after = mach_absolute_time();
        const TimeStamp start = zeroTimeStamp();
        const UInt64 checked = mach_absolute_time();
        if (Float64(checked - before) >= period)
            continue;
        EXPECT_EQ(start.sampleTime, 0.0);
        EXPECT_EQ(start.seed, 1u);
        EXPECT_GE(start.hostTime, before);
        EXPECT_LE(start.hostTime, after);
        const UInt64 anchor = start.hostTime;

        // Sleeping 2.5 periods past the anchor lands mid-period. Two whole periods have passed, so
        // sample time 2 × 8192 = 16384 and host time anchor + 2 periods, truncated to whole
        // nanoseconds.
        sleepUntilHostTime(anchor + UInt64(2.5 * period));
        const TimeStamp later = zeroTimeStamp();
        // Landing past three periods would make the expected 16384 wrong, so that attempt is
        // retried.
        if (Float64(mach_absolute_time() - anchor) >= 3 * period)
            continue;
        EXPECT_EQ(later.sampleTime, 16384.0);
        EXPECT_EQ(later.hostTime, anchor + UInt64(period * 2));
        EXPECT_EQ(later.seed, 1u);

        // Stopping and starting again re-anchors; the seed stays 1.
        api().StopIO(driver(), 3, 0);
        // Restarting makes the new start time the anchor: sample time returns to 0 with a later
        // host time, and the seed is never bumped.
        api().StartIO(driver(), 3, 0);
        const TimeStamp restarted = zeroTimeStamp();
        EXPECT_EQ(restarted.sampleTime, 0.0);
        EXPECT_GT(restarted.hostTime, later.hostTime);
        EXPECT_EQ(restarted.seed, 1u);

        // Null out pointers are accepted and return 0.
        EXPECT_EQ(api().GetZeroTimeStamp(driver(), 3, 0, nullptr, nullptr, nullptr), 0);
        return;
    }
    FAIL() << "the machine was too busy to sample the clock within a period";
}

TEST_F(DriverInput, ZeroTimeStampBeforeAnyStartStaysAtZero)
{
    host().startUp();
    // Before any StartIO there is no anchor, so both times answer 0 while the seed is already 1.
    const TimeStamp t = zeroTimeStamp();
    EXPECT_EQ(t.sampleTime, 0.0);
    EXPECT_EQ(t.hostTime, 0u);
    EXPECT_EQ(t.seed, 1u);
}

}  // namespace
