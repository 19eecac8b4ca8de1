// Test main of the CLAP host tests: JUCE's message manager on the test thread (the
// host posts callbacks to it), and the event log that the fixture plug-ins find
// with dlsym and write to.
#include "ClapTestSupport.h"

#include <mutex>

namespace {
std::mutex eventsLock;
std::vector<std::string> recorded;
}  // namespace

extern "C" __attribute__((visibility("default"))) void clapFixtureRecord(const char* event)
{
    const std::lock_guard<std::mutex> lock(eventsLock);
    recorded.emplace_back(event);
}

std::vector<std::string> clapTest::events()
{
    const std::lock_guard<std::mutex> lock(eventsLock);
    return recorded;
}

void clapTest::clearEvents()
{
    const std::lock_guard<std::mutex> lock(eventsLock);
    recorded.clear();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
