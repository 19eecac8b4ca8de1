// The five objects and the property table, as the audio server queries them.

#include "DriverFixture.h"

#include <cstring>
#include <optional>

namespace {

using DriverProperties = DriverFixture;

// Status the driver returns for selectors it does not answer.
constexpr OSStatus kWho = kAudioHardwareUnknownPropertyError;
constexpr AudioObjectPropertyScope kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr AudioObjectPropertyScope kInput = kAudioObjectPropertyScopeInput;
constexpr AudioObjectPropertyScope kOutput = kAudioObjectPropertyScopeOutput;

// What one selector answers. `words` are the 32-bit values the data query
// writes (none: nothing written), `text` a string value, `rate` a 64-bit float.
struct PropertyCase {
    // One row: the object, selector and scope queried, the status both queries must return, and
    // the size each reports.
    const char* name;
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    AudioObjectPropertyScope scope;
    OSStatus status;
    // Can differ from dataSize: a selector may report room it then leaves unwritten.
    UInt32 reportedSize;  // by the size query
    UInt32 dataSize;  // by the data query
    std::vector<UInt32> words;
    // Set for string values: the data holds an 8-byte CFStringRef.
    const char* text = nullptr;
    // Set for 64-bit float values.
    std::optional<Float64> rate;
};

void PrintTo(const PropertyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PropertyTable : public DriverFixture, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(PropertyTable, SizeAndDataAgree)
{
    const PropertyCase& c = GetParam();
    // No ring is made, so rate-based answers come from the 48000 default.
    host().startUp();  // no ring: the rate-based answers use the default

    const auto size = host().dataSize(c.object, c.selector, c.scope);
    EXPECT_EQ(size.status, c.status);
    EXPECT_EQ(size.size, c.reportedSize);

    // The data query gets 64 bytes of room, more than any value in the table.
    const auto data = host().data(c.object, c.selector, c.scope, 64);
    EXPECT_EQ(data.status, c.status);
    EXPECT_EQ(data.size, c.dataSize);

    size_t written = 0;
    if (c.text != nullptr) {
        // The returned CFStringRef is copied out of the byte buffer to avoid an unaligned pointer
        // read.
        CFStringRef string;
        std::memcpy(&string, data.data.data(), sizeof string);
        EXPECT_EQ(stringFromCF(string), c.text);
        written = sizeof string;
    } else if (c.rate) {
        Float64 rate;
        std::memcpy(&rate, data.data.data(), sizeof rate);
        EXPECT_EQ(rate, *c.rate);
        written = sizeof rate;
    } else {
        for (size_t i = 0; i < c.words.size(); ++i) {
            UInt32 word;
            std::memcpy(&word, data.data.data() + 4 * i, 4);
            EXPECT_EQ(word, c.words[i]) << "word " << i;
        }
        written = 4 * c.words.size();
    }
    // Every byte after the value must still hold the 0xAB the buffer was filled with, so a
    // selector writing past its reported size is caught.
    for (size_t i = written; i < data.data.size(); ++i) {
        ASSERT_EQ(data.data[i], 0xAB) << "byte " << i << " written beyond the value";
    }
}

// Object IDs: 1 plug-in, 2 box, 3 device, 4 stream, 5 volume. Unknown IDs answer as the plug-in
// for the class selector and "Unknown" for the name selector. String rows expect 8 bytes, the size
// of one CFStringRef. The global-scope streams row reports 4 bytes and writes 0. The buffer-list
// row reports 24 bytes in every scope, but outside the input scope only a zero count is written.
const PropertyCase kCases[] = {
    {"ClassOfPlugIn", 1, kAudioObjectPropertyClass, kGlobal, 0, 4, 4, {kAudioPlugInClassID}},
    {"ClassOfBox", 2, kAudioObjectPropertyClass, kGlobal, 0, 4, 4, {kAudioBoxClassID}},
    {"ClassOfDevice", 3, kAudioObjectPropertyClass, kGlobal, 0, 4, 4, {kAudioDeviceClassID}},
    {"ClassOfStream", 4, kAudioObjectPropertyClass, kGlobal, 0, 4, 4, {kAudioStreamClassID}},
    {"ClassOfVolume", 5, kAudioObjectPropertyClass, kGlobal, 0, 4, 4, {kAudioVolumeControlClassID}},
    {"ClassOfUnknownIdIsPlugIn", 7, kAudioObjectPropertyClass, kGlobal, 0, 4, 4, {kAudioPlugInClassID}},
    {"BaseClassEqualsClass", 4, kAudioObjectPropertyBaseClass, kGlobal, 0, 4, 4, {kAudioStreamClassID}},
    {"NameOfPlugIn", 1, kAudioObjectPropertyName, kGlobal, 0, 8, 8, {}, "Harmova Virtual Mic Plugin"},
    {"NameOfBox", 2, kAudioObjectPropertyName, kGlobal, 0, 8, 8, {}, "Harmova Virtual Mic Box"},
    {"NameOfDevice", 3, kAudioObjectPropertyName, kGlobal, 0, 8, 8, {}, "Harmova Mic"},
    {"NameOfStream", 4, kAudioObjectPropertyName, kGlobal, 0, 8, 8, {}, "Harmova Mic Input"},
    {"NameOfVolumeIsUnknown", 5, kAudioObjectPropertyName, kGlobal, 0, 8, 8, {}, "Unknown"},
    {"NameOfOtherIdIsUnknown", 9, kAudioObjectPropertyName, kGlobal, 0, 8, 8, {}, "Unknown"},
    {"Manufacturer", 3, kAudioObjectPropertyManufacturer, kGlobal, 0, 8, 8, {}, "Orvane"},
    {"CreatorAnsweredLikeManufacturer", 1, fourCC("crt "), kGlobal, 0, 8, 8, {}, "Orvane"},
    {"BundleID", 1, kAudioPlugInPropertyBundleID, kGlobal, 0, 8, 8, {}, "com.orvane.harmova.VirtualMic.driver"},
    {"BoxUID", 2, kAudioBoxPropertyBoxUID, kGlobal, 0, 8, 8, {}, "com.orvane.harmova.VirtualMic.box"},
    {"DeviceUID", 3, kAudioDevicePropertyDeviceUID, kGlobal, 0, 8, 8, {}, "com.orvane.harmova.VirtualMic"},
    {"ModelUID", 3, kAudioDevicePropertyModelUID, kGlobal, 0, 8, 8, {}, "com.orvane.harmova.VirtualMic"},
    {"PlugInDeviceList", 1, kAudioPlugInPropertyDeviceList, kGlobal, 0, 4, 4, {3}},
    {"BoxDeviceList", 2, kAudioBoxPropertyDeviceList, kGlobal, 0, 4, 4, {3}},
    {"PlugInOwnsBox", 1, kAudioObjectPropertyOwnedObjects, kGlobal, 0, 4, 4, {2}},
    {"BoxOwnsDevice", 2, kAudioObjectPropertyOwnedObjects, kGlobal, 0, 4, 4, {3}},
    {"DeviceOwnsStreamAndVolumeInInputScope", 3, kAudioObjectPropertyOwnedObjects, kInput, 0, 8, 8, {4, 5}},
    {"DeviceOwnsNothingInOutputScope", 3, kAudioObjectPropertyOwnedObjects, kOutput, 0, 0, 0, {}},
    {"DeviceOwnsNothingInGlobalScope", 3, kAudioObjectPropertyOwnedObjects, kGlobal, 0, 0, 0, {}},
    {"StreamOwnsNothing", 4, kAudioObjectPropertyOwnedObjects, kInput, 0, 0, 0, {}},
    {"StreamsInInputScope", 3, kAudioDevicePropertyStreams, kInput, 0, 4, 4, {4}},
    {"StreamsInGlobalScopeSizeFourButNothingWritten", 3, kAudioDevicePropertyStreams, kGlobal, 0, 4, 0, {}},
    {"BufferListInInputScopeOneStereoBuffer", 3, fourCC("sca#"), kInput, 0, 24, 24, {1, 0, 2, 0, 0, 0}},
    {"BufferListElsewhereOnlyACountOfZero", 3, fourCC("sca#"), kOutput, 0, 24, 24, {0}},
    {"IsAlive", 3, kAudioDevicePropertyDeviceIsAlive, kGlobal, 0, 4, 4, {1}},
    {"CanBeDefault", 3, kAudioDevicePropertyDeviceCanBeDefaultDevice, kGlobal, 0, 4, 4, {1}},
    {"StartingChannel", 4, kAudioStreamPropertyStartingChannel, kGlobal, 0, 4, 4, {1}},
    {"DirectionIsInput", 4, kAudioStreamPropertyDirection, kGlobal, 0, 4, 4, {1}},
    {"ControlElement", 5, kAudioControlPropertyElement, kGlobal, 0, 4, 4, {1}},
    {"NotHidden", 3, kAudioDevicePropertyIsHidden, kGlobal, 0, 4, 4, {0}},
    {"NotRunningBeforeStart", 3, kAudioDevicePropertyDeviceIsRunning, kGlobal, 0, 4, 4, {0}},
    {"ControlScopeIsInput", 5, kAudioControlPropertyScope, kGlobal, 0, 4, 4, {kAudioObjectPropertyScopeInput}},
    {"TransportIsVirtual", 3, kAudioDevicePropertyTransportType, kGlobal, 0, 4, 4, {kAudioDeviceTransportTypeVirtual}},
    {"TerminalType", 4, kAudioStreamPropertyTerminalType, kGlobal, 0, 4, 4, {0x200}},
    {"ZeroTimeStampPeriod", 3, kAudioDevicePropertyZeroTimeStampPeriod, kGlobal, 0, 4, 4, {8192}},
    {"VolumeScalarIsOne", 5, fourCC("vol "), kGlobal, 0, 4, 4, {0x3F800000}},
    {"NominalRateWithoutRingIsDefault",
     3,
     kAudioDevicePropertyNominalSampleRate,
     kGlobal,
     0,
     8,
     8,
     {},
     nullptr,
     48000.0},
    {"LatencyIsNotAnswered", 3, kAudioDevicePropertyLatency, kGlobal, kWho, 0, 0, {}},
    {"UnknownSelectorIsNotAnswered", 1, fourCC("zzzz"), kGlobal, kWho, 0, 0, {}},
};

// Each test is named after its row's name field.
INSTANTIATE_TEST_SUITE_P(Selectors, PropertyTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverProperties, AvailableRatesAreOneRange)
{
    host().startUp();
    // 16 bytes hold exactly one AudioValueRange, a minimum and a maximum Float64.
    EXPECT_EQ(host().dataSize(3, kAudioDevicePropertyAvailableNominalSampleRates).size, 16u);
    const auto range = host().value<AudioValueRange>(3, kAudioDevicePropertyAvailableNominalSampleRates);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->mMinimum, 44100.0);
    EXPECT_EQ(range->mMaximum, 192000.0);
}

TEST_F(DriverProperties, StreamFormatsFollowTheRingRate)
{
    // Both format selectors must report the ring's 44100 rather than the default.
    makeRing(44100);
    host().startUp();
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 44100.0);
    for (const AudioObjectPropertySelector selector :
         {kAudioStreamPropertyPhysicalFormat, kAudioStreamPropertyVirtualFormat}) {
        // 40 bytes is the size of one AudioStreamBasicDescription.
        EXPECT_EQ(host().dataSize(4, selector).size, 40u);
        const auto format = host().value<AudioStreamBasicDescription>(4, selector);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->mSampleRate, 44100.0);
        EXPECT_EQ(format->mFormatID, kAudioFormatLinearPCM);
        EXPECT_EQ(format->mFormatFlags, 9u);
        EXPECT_EQ(format->mBytesPerPacket, 8u);
        EXPECT_EQ(format->mFramesPerPacket, 1u);
        EXPECT_EQ(format->mBytesPerFrame, 8u);
        EXPECT_EQ(format->mChannelsPerFrame, 2u);
        EXPECT_EQ(format->mBitsPerChannel, 32u);
        EXPECT_EQ(format->mReserved, 0u);
    }
}

TEST_F(DriverProperties, RingRateZeroMeansDefault)
{
    // A ring rate of 0 is treated as absent, so the default 48000 is reported.
    makeRing(0);
    host().startUp();
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 48000.0);
}

TEST_F(DriverProperties, RunningFollowsStartAndStop)
{
    host().startUp();
    api().StartIO(driver(), 3, 0);
    EXPECT_EQ(host().value<UInt32>(3, kAudioDevicePropertyDeviceIsRunning), 1u);
    api().StopIO(driver(), 3, 0);
    EXPECT_EQ(host().value<UInt32>(3, kAudioDevicePropertyDeviceIsRunning), 0u);
}

TEST_F(DriverProperties, RateChangedWhileRunningIsReported)
{
    RingWriter& ring = makeRing(44100);
    host().startUp();
    api().StartIO(driver(), 3, 0);
    // The header changes while input is running. The next rate query reports it without any
    // restart, so the rate is read from the ring on each query.
    ring.setSampleRate(96000);
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 96000.0);
}

TEST_F(DriverProperties, SmallBufferAnswersBadSizeAndWritesNothing)
{
    host().startUp();
    // Each room is below the value's size (8, 4, 40, 24 and 16 bytes). Every such query fails with
    // a bad size error, reports size 0, and leaves the 0xAB fill intact.
    for (const auto& [selector, room] : std::vector<std::pair<AudioObjectPropertySelector, UInt32>>{
             {kAudioDevicePropertyDeviceUID, 4},
             {kAudioObjectPropertyClass, 3},
             {kAudioStreamPropertyPhysicalFormat, 39},
             {fourCC("sca#"), 23},
             {kAudioDevicePropertyAvailableNominalSampleRates, 15}}) {
        const auto r = host().data(3, selector, kAudioObjectPropertyScopeInput, room);
        EXPECT_EQ(r.status, kAudioHardwareBadPropertySizeError) << selector;
        EXPECT_EQ(r.size, 0u);
        for (unsigned char byte : r.data)
            ASSERT_EQ(byte, 0xAB);
    }
    // Device ownership in the input scope needs 8 bytes.
    EXPECT_EQ(host().data(3, kAudioObjectPropertyOwnedObjects, kAudioObjectPropertyScopeInput, 4).status,
              kAudioHardwareBadPropertySizeError);
    // A value that writes nothing needs no room.
    EXPECT_EQ(host().data(3, kAudioDevicePropertyStreams, kAudioObjectPropertyScopeGlobal, 0).status, 0);
}

TEST_F(DriverProperties, MissingBuffersAreRefusedNotWritten)
{
    host().startUp();
    const AudioObjectPropertyAddress address{kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeGlobal, 0};
    // Without an out-size pointer, the size query is refused as an illegal operation.
    EXPECT_EQ(api().GetPropertyDataSize(driver(), 3, 0, &address, 0, nullptr, nullptr),
              kAudioHardwareIllegalOperationError);
    UInt32 room = 64;
    EXPECT_EQ(api().GetPropertyData(driver(), 3, 0, &address, 0, nullptr, room, nullptr, nullptr),
              kAudioHardwareIllegalOperationError);
    UInt32 size = 99;
    // With a size pointer but no data buffer, the query answers bad size and sets the size to 0
    // rather than writing anything.
    EXPECT_EQ(api().GetPropertyData(driver(), 3, 0, &address, 0, nullptr, room, &size, nullptr),
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(size, 0u);
}

TEST_F(DriverProperties, EverySelectorIsSaidToExistAndNoneIsSettable)
{
    host().startUp();
    for (const AudioObjectPropertySelector selector :
         {AudioObjectPropertySelector(kAudioDevicePropertyLatency), fourCC("zzzz"),
          AudioObjectPropertySelector(kAudioDevicePropertyDeviceUID)}) {
        const AudioObjectPropertyAddress address{selector, kAudioObjectPropertyScopeGlobal, 0};
        // HasProperty answers true even for latency and an unknown selector, which GetPropertyData
        // rejects. No selector is settable, and a null settable pointer is accepted.
        EXPECT_TRUE(api().HasProperty(driver(), 3, 0, &address));
        Boolean settable = true;
        EXPECT_EQ(api().IsPropertySettable(driver(), 3, 0, &address, &settable), 0);
        EXPECT_FALSE(settable);
        EXPECT_EQ(api().IsPropertySettable(driver(), 3, 0, &address, nullptr), 0);
    }
}

TEST_F(DriverProperties, DeviceListQueriesAreLogged)
{
    host().startUp();
    const size_t mark = capturedLogLines().size();
    const AudioObjectPropertyAddress plugInList{kAudioPlugInPropertyDeviceList, kAudioObjectPropertyScopeGlobal, 0};
    const AudioObjectPropertyAddress boxList{kAudioBoxPropertyDeviceList, kAudioObjectPropertyScopeGlobal, 0};
    // Each HasProperty call on a device list logs the object ID. The data query logs once, and the
    // size query adds no line.
    api().HasProperty(driver(), 1, 0, &plugInList);
    api().HasProperty(driver(), 2, 0, &boxList);
    host().data(1, kAudioPlugInPropertyDeviceList);
    host().dataSize(2, kAudioBoxPropertyDeviceList);  // the size query does not log
    EXPECT_EQ(linesSince(mark),
              (std::vector<std::string>{
                  "[LudwellVirtualMic] hasProperty DeviceList oid=1",
                  "[LudwellVirtualMic] hasProperty DeviceList oid=2",
                  "[LudwellVirtualMic] DeviceList queried: returning device ID 3",
              }));
}

TEST_F(DriverProperties, SettingTheRateChangesNothing)
{
    makeRing(44100);
    host().startUp();
    const AudioObjectPropertyAddress address{kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0};
    const Float64 wanted = 96000.0;
    // SetPropertyData reports success but changes nothing: the rate still comes from the ring's
    // header.
    EXPECT_EQ(api().SetPropertyData(driver(), 3, 0, &address, 0, nullptr, sizeof wanted, &wanted), 0);
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 44100.0);
}

}  // namespace
