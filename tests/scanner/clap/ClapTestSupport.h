// Shared helpers of the CLAP host tests: paths of the fixture plug-ins, the event log
// the fixtures write to (through clapFixtureRecord, exported by the test program),
// creation through the format as the framework's host does it, and a logger that
// captures lines. Message-thread use only, except the event log (any thread).
#pragma once

#include "clap/ClapPluginFormat.h"
#include "clap/ClapPluginInstance.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace clapTest {
inline juce::String fixture(const char* name)
{
    return juce::String(testPaths::clapFixtureDir) + "/" + name + ".clap";
}

inline juce::String gainBundle()
{
    return testPaths::clapGainBundle;
}

// Event lines recorded by the fixtures since the last clearEvents().
std::vector<std::string> events();
void clearEvents();

// Only the events starting with prefix, in order.
inline std::vector<std::string> eventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> result;
    for (auto& e : events())
        if (e.rfind(prefix, 0) == 0)
            result.push_back(e);
    return result;
}

inline int countEvent(const std::string& event)
{
    int n = 0;
    for (auto& e : events())
        n += e == event ? 1 : 0;
    return n;
}

// True while the library file is mapped into the process.
inline bool isLoaded(const juce::String& libraryFile)
{
    auto* handle = dlopen(libraryFile.toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

inline juce::OwnedArray<juce::PluginDescription> describe(const juce::String& path)
{
    ClapPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, path);
    return found;
}

// The description of the plug-in with the given name in the bundle at path.
inline juce::PluginDescription descriptionOf(const juce::String& path, const juce::String& name)
{
    for (auto* d : describe(path))
        if (d->name == name)
            return *d;
    ADD_FAILURE() << "no plug-in named " << name << " in " << path;
    return {};
}

struct Created {
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
    ClapPluginInstance* clap() const { return dynamic_cast<ClapPluginInstance*>(instance.get()); }
};

inline Created create(const juce::PluginDescription& description)
{
    ClapPluginFormat format;
    Created result;
    result.instance = format.createInstanceFromDescription(description, 48000.0, 512, result.error);
    return result;
}

inline Created create(const juce::String& path, const juce::String& name)
{
    return create(descriptionOf(path, name));
}

// Runs the message loop for a short while, for messages that should not arrive.
inline void dispatchMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}

// Runs the message loop until done() holds, for at most five seconds.
template<typename Condition> bool dispatchMessagesUntil(Condition done)
{
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

class CapturingLogger : public juce::Logger {
public:
    CapturingLogger() { juce::Logger::setCurrentLogger(this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};

// Every test starts with an empty event log and no fixture library left loaded.
class ClapTest : public ::testing::Test {
protected:
    void SetUp() override { clearEvents(); }
};

// A ClapTest with an empty scratch folder, `root`, removed after each test.
class ClapScratchTest : public ClapTest {
protected:
    juce::TemporaryFile scratch{"scratch"};
    juce::File root;

    void SetUp() override
    {
        ClapTest::SetUp();
        root = scratch.getFile();
        ASSERT_TRUE(root.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }
};

// A buffer whose channel k holds the constant value k + 1.
inline juce::AudioBuffer<float> numberedChannels(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), (float)(c + 1), samples);
    return buffer;
}

inline bool channelIs(const juce::AudioBuffer<float>& buffer, int channel, float value)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample(channel, i) != value)
            return false;
    return true;
}
}  // namespace clapTest
