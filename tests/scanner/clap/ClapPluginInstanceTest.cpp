// A created CLAP plug-in driven as JUCE's host drives any processor: prepare, process
// real buffers, release, save and load state, destroy.
#include "ClapTestSupport.h"

#include <cstdlib>
#include <new>

using namespace clapTest;

#if !defined(__SANITIZE_ADDRESS__) && !defined(HARMOVA_SANITIZED_BUILD)
// Counts the allocations of the test thread while a block is processed. (Left out of
// the sanitized build: AddressSanitizer brings its own operator new, which checks
// that each allocation is freed the way it was made.)
namespace {
// The flag is per thread, so allocations made on other threads while counting is on are not
// counted. Only the test thread can increment the shared counter.
thread_local bool countingAllocations = false;
int allocationsWhileCounting = 0;
}  // namespace

// This replaces the global operator new for the whole test binary, so every allocation passes the
// counting check.
void* operator new(std::size_t size)
{
    if (countingAllocations)
        ++allocationsWhileCounting;
    // A request for 0 bytes asks malloc for 1, so each new still returns a distinct pointer that
    // is not null.
    if (auto* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    // Memory from the replaced new comes from malloc, so both delete forms must hand it back with
    // free.
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#endif

namespace {
using ClapPluginInstanceTest = ClapTest;

// A single empty MIDI buffer serves every call, since these plug-ins take no MIDI.
juce::MidiBuffer noMidi;

// Prepares for blockSize and processes one buffer of numbered channels.
juce::AudioBuffer<float> processOnce(juce::AudioPluginInstance& instance, int channels, int samples,
                                     int blockSize = 512)
{
    // The unchanged checks below expect channel 0 at 1 and channel 1 at 2 before processing.
    instance.prepareToPlay(48000.0, blockSize);
    auto buffer = numberedChannels(channels, samples);
    instance.processBlock(buffer, noMidi);
    return buffer;
}

TEST_F(ClapPluginInstanceTest, aStereoGainEffectScalesRealSamples)
{
    auto created = create(fixture("gain"), "Test Gain");
    ASSERT_NE(created.instance, nullptr) << created.error;
    auto& gain = *created.instance;

    gain.prepareToPlay(44100.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    for (int i = 0; i < 256; ++i) {
        buffer.setSample(0, i, std::sin((float)i * 0.1f));
        buffer.setSample(1, i, (float)i / 256.0f - 0.5f);
    }
    const juce::AudioBuffer<float> input(buffer);
    // A copy of the input is kept, so each output sample can be compared with its input times 0.5.
    gain.processBlock(buffer, noMidi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ(buffer.getSample(c, i), input.getSample(c, i) * 0.5f) << c << "/" << i;
    // The activate event carries the rate and block size passed to prepareToPlay. The minimum
    // frame count is 1 and the maximum is the prepared block size.
    EXPECT_EQ(countEvent("gain:activate rate=44100 min=1 max=256 main=1"), 1);
    EXPECT_EQ(countEvent("gain:process frames=256 inputs=1/set outputs=1/set steady=-1 transport=null events=0"), 1);
    // The latency reported to JUCE is the one the plug-in's latency extension gives, 64 samples.
    EXPECT_EQ(gain.getLatencySamples(), 64);
}

TEST_F(ClapPluginInstanceTest, bufferChannelsMapOntoThePluginsFirstPorts)
{
    struct Case {
        const char* why;
        const char* plugin;
        int channels;
        std::vector<float> expected;
    };
    // Worked example for four channels: inputs 0 and 1 hold 1 and 2. Output 0 is 1 and output 1 is
    // 2 + 100 = 102. Buffer channels 2 and 3 have no port of their own and receive output 1, so
    // they also hold 102.
    const Case cases[]{
        // mapper: output c = input c + 100 c
        {"mono feeds both input channels; only output 0 comes back", "mapper", 1, {1.0f}},
        {"four channels: inputs 0 and 1 go in, channels 2 and 3 get output 1",
         "mapper",
         4,
         {1.0f, 102.0f, 102.0f, 102.0f}},
        {"without audio-ports: one stereo port each way (× 2); it has no name", "", 2, {2.0f, 4.0f}},
        {"no input ports: the plug-in's own output only", "no-inputs", 2, {0.75f, 0.75f}},
        {"second ports get silence and are ignored", "two-ports", 2, {1.0f, 2.0f}},
        {"output port 0 of no channels leaves the input", "port-get-fails", 2, {1.0f, 2.0f}},
        {"the error status leaves the input", "process-error", 2, {1.0f, 2.0f}},
        {"sleep counts as success (× 3)", "sleeps", 2, {3.0f, 6.0f}},
    };
    for (const auto& c : cases) {
        clearEvents();
        // An empty plug-in name picks the fickle plug-in that has no name.
        auto created = create(fixture("fickle"), c.plugin);
        ASSERT_NE(created.instance, nullptr) << c.why << ": " << created.error;
        const auto buffer = processOnce(*created.instance, c.channels, 64);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_TRUE(channelIs(buffer, ch, c.expected[(size_t)ch]))
                << c.why << ", channel " << ch << " holds " << buffer.getSample(ch, 0);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(HARMOVA_SANITIZED_BUILD)
TEST_F(ClapPluginInstanceTest, processingAllocatesNothing)
{
    // The quiet plug-in halves its input. In `wide`, channel 1 goes from 2 to 1, and channel 5
    // takes that last output, so it also holds 1.
    auto created = create(fixture("fickle"), "quiet");  // its process() allocates nothing itself
    ASSERT_NE(created.instance, nullptr);
    auto& quiet = *created.instance;
    quiet.prepareToPlay(48000.0, 256);
    auto stereo = numberedChannels(2, 256);
    auto mono = numberedChannels(1, 100);
    auto wide = numberedChannels(6, 256);
    // Starting processing happens on the first block, before counting begins, so only steady-state
    // blocks are measured.
    quiet.processBlock(stereo, noMidi);  // starts processing

    allocationsWhileCounting = 0;
    countingAllocations = true;
    quiet.processBlock(stereo, noMidi);
    quiet.processBlock(mono, noMidi);
    // The blocks of 2, 1 and 6 channels show that a change in channel count between blocks
    // allocates nothing either.
    quiet.processBlock(wide, noMidi);
    countingAllocations = false;

    EXPECT_EQ(allocationsWhileCounting, 0);
    EXPECT_TRUE(channelIs(stereo, 1, 0.5f)) << "two blocks at × 0.5 from 2";
    EXPECT_TRUE(channelIs(wide, 5, 1.0f));
}
#endif

TEST_F(ClapPluginInstanceTest, portsWithoutInputsArePassedAsNull)
{
    auto created = create(fixture("fickle"), "no-inputs");
    ASSERT_NE(created.instance, nullptr);
    processOnce(*created.instance, 2, 32);

    // With no input ports, the process call gets a count of 0 and a null input pointer.
    EXPECT_EQ(countEvent("no-inputs:process frames=32 inputs=0/null outputs=1/set steady=-1 transport=null events=0"),
              1);
}

TEST_F(ClapPluginInstanceTest, blocksBeyondThePreparedSizeAreRefusedUntouched)
{
    auto created = create(fixture("gain"), "Test Gain");
    ASSERT_NE(created.instance, nullptr);

    // A 129-frame block against a prepared size of 128 is returned untouched, and processing is
    // not even started.
    const auto tooLong = processOnce(*created.instance, 2, 129, 128);
    EXPECT_TRUE(channelIs(tooLong, 0, 1.0f) && channelIs(tooLong, 1, 2.0f));
    EXPECT_TRUE(eventsStartingWith("gain:process").empty());
    EXPECT_TRUE(eventsStartingWith("gain:start").empty());

    auto fits = numberedChannels(2, 128);
    created.instance->processBlock(fits, noMidi);
    // The next block that fits is processed normally: channel 0 goes from 1 to 0.5.
    EXPECT_TRUE(channelIs(fits, 0, 0.5f));
}

TEST_F(ClapPluginInstanceTest, aBlockSizeOfZeroOrLessActivatesForOneFrame)
{
    // Zero and negative block sizes are both raised to 1, so the one-sample buffer still fits and
    // is halved.
    for (int blockSize : {0, -5}) {
        clearEvents();
        auto created = create(fixture("gain"), "Test Gain");
        ASSERT_NE(created.instance, nullptr);
        const auto buffer = processOnce(*created.instance, 2, 1, blockSize);
        EXPECT_EQ(countEvent("gain:activate rate=48000 min=1 max=1 main=1"), 1) << blockSize;
        EXPECT_TRUE(channelIs(buffer, 0, 0.5f)) << blockSize;
    }
}

TEST_F(ClapPluginInstanceTest, lifeCycleCallsComeInPairsAndInOrder)
{
    const auto description = descriptionOf(fixture("gain"), "Test Gain");
    clearEvents();
    auto created = create(description);
    ASSERT_NE(created.instance, nullptr);
    auto& gain = *created.instance;

    processOnce(gain, 2, 16);
    // Preparing again while processing must stop and deactivate before the second activate.
    gain.prepareToPlay(48000.0, 32);  // again, while processing
    auto buffer = numberedChannels(2, 16);
    gain.processBlock(buffer, noMidi);
    // The second release finds nothing active and must add no events.
    gain.releaseResources();
    gain.releaseResources();  // nothing more to undo
    // A prepare with no later block activates without starting, so destroy is preceded by
    // deactivate only.
    gain.prepareToPlay(48000.0, 32);
    created.instance.reset();

    std::vector<std::string> calls;
    for (auto& e : eventsStartingWith("gain:"))
        if (e.rfind("gain:process", 0) != 0 && e.rfind("gain:create", 0) != 0)
            calls.push_back(e.substr(0, e.find(' ')));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"gain:entry.init", "gain:init", "gain:activate", "gain:start", "gain:stop",
                                        "gain:deactivate", "gain:activate", "gain:start", "gain:stop",
                                        "gain:deactivate", "gain:activate", "gain:deactivate", "gain:destroy",
                                        "gain:entry.deinit", "gain:unloaded"}));
}

TEST_F(ClapPluginInstanceTest, failingCallsLeaveBlocksUntouched)
{
    struct Case {
        const char* plugin;
        int expectedStarts;
    };
    // Neither block reaches process: the buffer keeps its 1 and 2, and since nothing was started,
    // destroying the instance calls no stop.
    const Case cases[]{
        {"activate-fails", 0},  // never activated: nothing is started
        {"start-fails", 2},  // every block tries again
        {"huge-port-count", 0},  // an absurd port layout is not activated
        {"huge-channels", 0},
    };
    for (const auto& c : cases) {
        clearEvents();
        auto created = create(fixture("fickle"), c.plugin);
        ASSERT_NE(created.instance, nullptr) << c.plugin;
        auto buffer = processOnce(*created.instance, 2, 64);
        created.instance->processBlock(buffer, noMidi);
        EXPECT_TRUE(channelIs(buffer, 0, 1.0f) && channelIs(buffer, 1, 2.0f)) << c.plugin;
        EXPECT_EQ((int)eventsStartingWith(std::string(c.plugin) + ":start").size(), c.expectedStarts) << c.plugin;
        EXPECT_TRUE(eventsStartingWith(std::string(c.plugin) + ":process").empty()) << c.plugin;
        created.instance.reset();
        EXPECT_EQ(eventsStartingWith(std::string(c.plugin) + ":stop").size(), 0u) << c.plugin;
    }
}

TEST_F(ClapPluginInstanceTest, stateRoundTripsThroughMemory)
{
    auto source = create(fixture("gain"), "Test Gain");
    ASSERT_NE(source.instance, nullptr);
    juce::MemoryBlock state;
    // The 25 bytes are the literal with its terminating zero. The size of 8 afterwards shows the
    // old content is replaced, not appended to.
    state.append("old content that must go", 25);
    source.instance->getStateInformation(state);

    ASSERT_EQ(state.getSize(), 8u);
    // The gain plug-in's state is four tag bytes followed by a 4-byte float.
    EXPECT_EQ(std::memcmp(state.getData(), "GAIN", 4), 0);

    // A gain of 0.25 written by hand loads into a fresh instance.
    float quarter = 0.25f;
    std::memcpy(static_cast<char*>(state.getData()) + 4, &quarter, 4);
    auto target = create(fixture("gain"), "Test Gain");
    ASSERT_NE(target.instance, nullptr);
    target.instance->setStateInformation(state.getData(), (int)state.getSize());

    // One read asking for 2^32 + 1 bytes is cut to 2^31 - 1, not narrowed to 1.
    EXPECT_EQ(countEvent("gain:load read=8"), 1);
    // The loaded gain of 0.25 scales channel 0 from 1 to 0.25.
    const auto buffer = processOnce(*target.instance, 2, 8);
    EXPECT_TRUE(channelIs(buffer, 0, 0.25f));

    juce::MemoryBlock saved;
    target.instance->getStateInformation(saved);
    // Saving after the load gives back exactly the bytes that were loaded.
    EXPECT_EQ(saved, state);
}

TEST_F(ClapPluginInstanceTest, emptyStateIsIgnoredAndPluginsWithoutStateLeaveTheBlock)
{
    auto gain = create(fixture("gain"), "Test Gain");
    ASSERT_NE(gain.instance, nullptr);
    const char byte = 'x';
    // Sizes of zero or below, and a null pointer, are ignored before any call reaches the plug-in.
    gain.instance->setStateInformation(&byte, 0);
    gain.instance->setStateInformation(nullptr, 8);
    gain.instance->setStateInformation(&byte, -1);
    EXPECT_TRUE(eventsStartingWith("gain:load").empty());

    auto stateless = create(fixture("trio"), "Trio A");
    ASSERT_NE(stateless.instance, nullptr);
    juce::MemoryBlock block("keep", 4);
    stateless.instance->getStateInformation(block);
    // A plug-in without the state extension leaves the given block as it was, rather than clearing
    // it.
    EXPECT_EQ(block, juce::MemoryBlock("keep", 4));
    stateless.instance->setStateInformation("abc", 3);  // nothing to hand it to
}

TEST_F(ClapPluginInstanceTest, onlyStereoOutWithStereoOrNoInputIsSupported)
{
    auto created = create(fixture("gain"), "Test Gain");
    ASSERT_NE(created.instance, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case {
        const char* why;
        juce::Array<Set> inputs;
        juce::Array<Set> outputs;
        bool expected;
    };
    // Only a stereo output is accepted. The input may be stereo, disabled or absent, while mono or
    // surround on either side is refused.
    const Case cases[]{
        {"stereo in, stereo out", {Set::stereo()}, {Set::stereo()}, true},
        {"disabled input", {Set::disabled()}, {Set::stereo()}, true},
        {"no input bus", {}, {Set::stereo()}, true},
        {"mono in", {Set::mono()}, {Set::stereo()}, false},
        {"mono out", {Set::stereo()}, {Set::mono()}, false},
        {"no output bus", {Set::stereo()}, {}, false},
        {"surround out", {Set::stereo()}, {Set::create5point1()}, false},
    };
    for (const auto& c : cases) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ(created.clap()->isBusesLayoutSupported(layout), c.expected) << c.why;
    }
    EXPECT_EQ(created.instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ(created.instance->getTotalNumOutputChannels(), 2);
}

TEST_F(ClapPluginInstanceTest, presentsItselfAsAnAudioOnlyProcessorOfItsDescription)
{
    const auto description = descriptionOf(fixture("gain"), "Test Gain");
    auto created = create(description);
    ASSERT_NE(created.instance, nullptr);
    auto& p = *created.instance;

    juce::PluginDescription filled;
    p.fillInPluginDescription(filled);
    // The filled description matches the one used for creation, including its id and modification
    // time.
    EXPECT_TRUE(filled.isDuplicateOf(description));
    EXPECT_EQ(filled.uniqueId, description.uniqueId);
    EXPECT_EQ(filled.lastFileModTime, description.lastFileModTime);
    EXPECT_EQ(p.getName(), "Test Gain");
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.hasEditor());
    EXPECT_EQ(p.createEditor(), nullptr);
    // There is exactly one program, and setCurrentProgram cannot move away from program 0.
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "");
}

TEST_F(ClapPluginInstanceTest, anInstanceKeepsItsLibraryLoadedUntilItIsDestroyed)
{
    const auto description = descriptionOf(fixture("gain"), "Test Gain");
    clearEvents();
    auto created = create(description);
    ASSERT_NE(created.instance, nullptr);

    // Describing borrows the module the instance already holds, so entry init does not run a
    // second time.
    describe(fixture("gain"));  // shares the instance's module
    EXPECT_EQ(eventsStartingWith("gain:entry.init").size(), 1u);
    EXPECT_TRUE(isLoaded(fixture("gain")));

    created.instance.reset();
    // Once describe has released its share, the instance is the last holder, and destroying it
    // unloads the library.
    EXPECT_FALSE(isLoaded(fixture("gain")));
}
}  // namespace
