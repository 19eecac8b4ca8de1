// A hostile engine that truncates or extends the ring object after the driver
// mapped it. Touching a mapped page past the object's end kills the audio
// server with SIGBUS, so calls that might do so run in a forked child first.
// Too short an object counts as no ring: silence and the default rate.

#include "DriverFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the audio server does next, after the engine shrank the object.
enum class Call { ReadInput, NominalRate, PhysicalFormat, VirtualFormat, StartIO };

// Makes the call and answers what in its answer differs from the answer without
// a ring (silence, the default rate); empty when nothing does.
std::string differenceFromNoRing(Call call)
{
    auto& host = DriverFixture::host();
    switch (call) {
    case Call::ReadInput: {
        const auto buffer = host.readInput(512);
        for (size_t i = 0; i < buffer.size(); ++i) {
            if (buffer[i] != 0.0f)
                return "sample " + std::to_string(i) + " is " + std::to_string(buffer[i]);
        }
        return "";
    }
    case Call::NominalRate: {
        const auto rate = host.value<Float64>(3, kAudioDevicePropertyNominalSampleRate);
        return rate == 48000.0 ? "" : "rate " + (rate ? std::to_string(*rate) : "missing");
    }
    case Call::PhysicalFormat:
    case Call::VirtualFormat: {
        const auto format = host.value<AudioStreamBasicDescription>(
            4, call == Call::PhysicalFormat ? kAudioStreamPropertyPhysicalFormat : kAudioStreamPropertyVirtualFormat);
        return format && format->mSampleRate == 48000.0
            ? ""
            : "format rate " + (format ? std::to_string(format->mSampleRate) : "missing");
    }
    case Call::StartIO: {
        const OSStatus status = host.api().StartIO(host.driver(), 3, 0);
        return status == 0 ? "" : "status " + std::to_string(status);
    }
    }
    return "unknown call";
}

struct ShrinkCase {
    const char* name;
    size_t bytes;
    Call call;
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

const ShrinkCase kShrinkCases[] = {
    {"ToNothingThenReadInput", 0, Call::ReadInput},
    {"ToNothingThenNominalRate", 0, Call::NominalRate},
    {"ToNothingThenPhysicalFormat", 0, Call::PhysicalFormat},
    {"ToNothingThenVirtualFormat", 0, Call::VirtualFormat},
    {"ToNothingThenStartIO", 0, Call::StartIO},
    // The header is still there, the samples lie past the end.
    {"ToTheHeaderPageThenReadInput", 4096, Call::ReadInput},
    {"ToTheHeaderPageThenNominalRate", 4096, Call::NominalRate},
    {"ToTheHeaderPageThenPhysicalFormat", 4096, Call::PhysicalFormat},
    // Every page is still there, yet the object no longer holds a whole ring.
    {"ToFourBytesShortThenReadInput", kVirtualMicRingBytes - 4, Call::ReadInput},
    {"ToFourBytesShortThenNominalRate", kVirtualMicRingBytes - 4, Call::NominalRate},
};

class ShrunkRing : public DriverFixture, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ShrunkRing, CountsAsNoRingAndIsNeverTouched)
{
    const ShrinkCase& c = GetParam();
    RingWriter& ring = makeRing(44100);
    ring.writeSignal(300);
    host().startUp();
    api().StartIO(driver(), 3, 0);

    ring.resizeObject(c.bytes);
    ASSERT_EQ(ring.error(), "");
    EXPECT_EXIT(
        {
            const std::string difference = differenceFromNoRing(c.call);
            std::fputs(difference.c_str(), stderr);
            std::_Exit(difference.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Resize, ShrunkRing, ::testing::ValuesIn(kShrinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

using RingResize = DriverFixture;

// The engine sets a ring up again in an object that was cut: the cut-off
// contents are gone, so it writes a fresh header.
void setUpAgain(RingWriter& ring)
{
    ring.resizeObject(kVirtualMicRingBytes);
    ASSERT_EQ(ring.error(), "");
    ring.setHeader(kVirtualMicRingMagic, 44100, 16384, 1);
    ring.writeSignal(300);
}

TEST_F(RingResize, RingThatGrowsBackIsReadAgainWithoutARestart)
{
    RingWriter& ring = makeRing(44100);
    host().startUp();
    api().StartIO(driver(), 3, 0);
    ring.resizeObject(0);
    ASSERT_EXIT((host().readInput(512), std::_Exit(0)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(host().readInput(512), std::vector<float>(1024, 0.0f));

    setUpAgain(ring);
    const auto frames = host().readInput(300);
    EXPECT_EQ(frames[0], RingWriter::signalLeft(0));
    EXPECT_EQ(frames[599], RingWriter::signalRight(299));
    EXPECT_EQ(ring.readIndex(), 300u);
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 44100.0);
}

TEST_F(RingResize, ObjectTooShortAtStartUpIsReadOnceItIsLongEnough)
{
    RingWriter& ring = makeRing(44100);
    ring.resizeObject(0);
    host().startUp();
    api().StartIO(driver(), 3, 0);
    EXPECT_EQ(host().readInput(512), std::vector<float>(1024, 0.0f));

    setUpAgain(ring);
    const auto frames = host().readInput(300);
    EXPECT_EQ(frames[0], RingWriter::signalLeft(0));
    EXPECT_EQ(frames[599], RingWriter::signalRight(299));
}

}  // namespace
