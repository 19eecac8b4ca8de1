// How the audio server reaches the driver: loading, the factory, the interface
// and its reference count, initialisation and the device's life.

#include "DriverFixture.h"

#include "PropertyList.h"
#include "support/TestPaths.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <numeric>
#include <thread>

namespace {

using DriverEntry = DriverFixture;

// Prefix every driver log line must begin with; the first test checks it on each captured line
// with rfind(kTag, 0) == 0, which holds only for a prefix match.
const std::string kTag = "[LudwellVirtualMic] ";

// Runs body(0) … body(threads − 1) on that many threads, released together.
void hammer(int threads, const std::function<void(int)>& body)
{
    // Every worker spins on this flag before running its body. Storing it only after all threads
    // exist makes the bodies overlap as much as possible, rather than the early threads finishing
    // before the later ones are created.
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value so each thread keeps its own index. The flag and body are
        // captured by reference; they outlive the threads because every thread is joined before
        // returning.
        pool.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            body(t);
        });
    }
    // The release store pairs with the workers' acquire loads, so anything written before the
    // start is visible to every body.
    go.store(true, std::memory_order_release);
    for (std::thread& thread : pool)
        thread.join();
}

TEST_F(DriverEntry, LoadingWritesOneConstructorLineBeforeAnythingElse)
{
    // Lines captured since the bundle loaded. The host loaded it once for the whole process, so
    // these include the load-time lines no matter which test runs first.
    const auto lines = capturedLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text, kTag + "Bundle loaded (constructor)");
    // The constructor line must appear exactly once, so the driver's constructor ran only once
    // during loading.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const LogLine& l) { return l.text == kTag + "Bundle loaded (constructor)"; }),
              1);
    // The host's own loading already called the factory and queryInterface.
    ASSERT_GE(lines.size(), 3u);
    // Loading is expected to produce this order: constructor, then one factory call for the
    // matching type, then one queryInterface.
    EXPECT_EQ(lines[1].text, kTag + "Factory called, typeID match=1");
    EXPECT_EQ(lines[2].text, kTag + "queryInterface called");
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.priority, LOG_NOTICE) << line.text;
        EXPECT_EQ(line.text.rfind(kTag, 0), 0u) << line.text;
    }
}

TEST_F(DriverEntry, BundleNamesTheExportedFactory)
{
    EXPECT_EQ(host().factoryName(), "LudwellVirtualMicFactory");
    const auto plist = readPropertyList(std::string(testPaths::vmicBundleDir) + "/Contents/Info.plist");
    ASSERT_TRUE(plist);
    ASSERT_TRUE(plist->find("CFBundleIdentifier"));
    EXPECT_EQ(plist->find("CFBundleIdentifier")->text, "com.orvane.harmova.VirtualMic.driver");
}

TEST_F(DriverEntry, FactoryAnswersTheSameReferenceForItsTypeAndNullOtherwise)
{
    const size_t mark = capturedLogLines().size();
    // Asking twice for the plug-in type must return the same object, which is the driver reference
    // the host already holds. Asking for any other type ID returns null and logs match=0.
    void* first = host().factory()(kCFAllocatorDefault, kAudioServerPlugInTypeUUID);
    void* second = host().factory()(kCFAllocatorDefault, kAudioServerPlugInTypeUUID);
    void* other = host().factory()(kCFAllocatorDefault, kAudioServerPlugInDriverInterfaceUUID);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, static_cast<void*>(driver()));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(
        linesSince(mark),
        (std::vector<std::string>{kTag + "Factory called, typeID match=1", kTag + "Factory called, typeID match=1",
                                  kTag + "Factory called, typeID match=0"}));
}

TEST_F(DriverEntry, QueryInterfaceAnswersTheDriverForBothKnownInterfacesAndCounts)
{
    // After startUp the count is 1. Each successful query below adds one, so the closing AddRef
    // answers 1 + 2 + 1 = 4.
    host().startUp();  // count 1
    LPVOID viaDriver = nullptr;
    LPVOID viaUnknown = nullptr;
    EXPECT_EQ(api().QueryInterface(driver(), CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID), &viaDriver),
              S_OK);
    EXPECT_EQ(api().QueryInterface(driver(), CFUUIDGetUUIDBytes(IUnknownUUID), &viaUnknown), S_OK);
    EXPECT_EQ(viaDriver, static_cast<void*>(driver()));
    EXPECT_EQ(viaUnknown, viaDriver);
    EXPECT_EQ(api().AddRef(driver()), 4u);  // 1 + two successful queries + this one
}

TEST_F(DriverEntry, QueryInterfaceRefusesUnknownInterfacesAndNullOutPointers)
{
    host().startUp();
    const size_t mark = capturedLogLines().size();
    // Preset to a non-null value so the test can see that a refused query clears the out pointer.
    LPVOID out = reinterpret_cast<LPVOID>(0x1);
    const CFUUIDBytes other = CFUUIDGetUUIDBytes(kAudioServerPlugInTypeUUID);
    EXPECT_EQ(api().QueryInterface(driver(), other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(api().QueryInterface(driver(), other, nullptr), E_POINTER);
    EXPECT_EQ(api().QueryInterface(driver(), CFUUIDGetUUIDBytes(IUnknownUUID), nullptr), E_POINTER);
    // queryInterface logs before it checks anything, so all three refused calls still leave one
    // line each.
    EXPECT_EQ(linesSince(mark), std::vector<std::string>(3, kTag + "queryInterface called"));
    // startUp leaves the count at 1. If any of the three failures had been counted, this would
    // answer more than 2.
    EXPECT_EQ(api().AddRef(driver()), 2u);  // no failed query counted
}

TEST_F(DriverEntry, InitializeResetsTheCountToOne)
{
    api().AddRef(driver());
    api().AddRef(driver());
    // Two AddRefs have just raised the count, yet after Initialize the next AddRef answers 2 and
    // Release answers 1. Initialize therefore sets the count to 1, whatever it was before.
    EXPECT_EQ(api().Initialize(driver(), host().hostRef()), 0);
    EXPECT_EQ(api().AddRef(driver()), 2u);
    EXPECT_EQ(api().Release(driver()), 1u);
}

// The audio server adds and drops references from several control threads at once.
TEST_F(DriverEntry, CountStaysExactUnderConcurrentAddRefAndRelease)
{
    host().startUp();  // count 1
    constexpr int kThreads = 4;
    constexpr ULONG kCallsPerThread = 200000;

    // Every answer of a concurrent AddRef is a different count, and together
    // they are exactly 2 … 1 + kThreads × kCallsPerThread.
    std::vector<std::vector<ULONG>> answers(kThreads);
    // Each thread stores every count AddRef returns. With 4 × 200000 calls starting from 1, the
    // sorted answers must be exactly 2 … 800001. A lost update would repeat a value and leave a
    // gap.
    hammer(kThreads, [&](int t) {
        answers[t].reserve(kCallsPerThread);
        for (ULONG i = 0; i < kCallsPerThread; ++i)
            answers[t].push_back(api().AddRef(driver()));
    });
    std::vector<ULONG> all;
    for (const auto& a : answers)
        all.insert(all.end(), a.begin(), a.end());
    std::sort(all.begin(), all.end());
    std::vector<ULONG> expected(all.size());
    std::iota(expected.begin(), expected.end(), ULONG(2));
    EXPECT_TRUE(all == expected) << "lost or repeated counts: highest " << all.back() << ", expected "
                                 << expected.back();

    // 800000 concurrent Releases must bring the count back to 1, so the next AddRef answers 2.
    hammer(kThreads, [&](int) {
        for (ULONG i = 0; i < kCallsPerThread; ++i)
            api().Release(driver());
    });
    EXPECT_EQ(api().AddRef(driver()), 2u);
}

TEST_F(DriverEntry, InitializeLogsTheHostAndSucceedsWithoutTheRing)
{
    const size_t mark = capturedLogLines().size();
    EXPECT_EQ(api().Initialize(driver(), host().hostRef()), 0);
    char expected[128];
    // The expected line is built with the same %p formatting the driver uses, so the host
    // pointer's text matches exactly.
    std::snprintf(expected, sizeof expected, "[LudwellVirtualMic] initialize called, host=%p",
                  static_cast<const void*>(host().hostRef()));
    EXPECT_EQ(linesSince(mark), std::vector<std::string>{expected});
    // No ring object exists, so the nominal rate falls back to 48000.
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 48000.0);
}

TEST_F(DriverEntry, InitializeMapsAnExistingRing)
{
    makeRing(44100);
    host().startUp();
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 44100.0);
}

TEST_F(DriverEntry, CreateDeviceAnswersDeviceThree)
{
    api().Initialize(driver(), host().hostRef());
    AudioObjectID device = 0;
    // Initialize runs first. CreateDevice always reports the one fixed device, 3, and accepts a
    // null out pointer.
    EXPECT_EQ(api().CreateDevice(driver(), nullptr, nullptr, &device), 0);
    EXPECT_EQ(device, 3u);
    EXPECT_EQ(api().CreateDevice(driver(), nullptr, nullptr, nullptr), 0);
}

TEST_F(DriverEntry, DestroyDeviceUnmapsOnceAndAStartMapsAgain)
{
    RingWriter& ring = makeRing(44100);
    host().startUp();
    EXPECT_EQ(api().DestroyDevice(driver(), 3), 0);
    // A second DestroyDevice still succeeds and changes nothing, since the ring is already
    // unmapped. The rate then reads the 48000 default instead of the ring's 44100.
    EXPECT_EQ(api().DestroyDevice(driver(), 3), 0);
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 48000.0);

    // StartIO maps the ring again: the rate follows the ring's 44100 once more, and the first
    // delivered frame is ring frame 0.
    api().StartIO(driver(), 3, 0);
    EXPECT_EQ(host().value<Float64>(3, kAudioDevicePropertyNominalSampleRate), 44100.0);
    ring.writeSignal(10);
    const auto frames = host().readInput(10);
    EXPECT_EQ(frames[0], RingWriter::signalLeft(0));
}

TEST_F(DriverEntry, RemainingSlotsAcceptAndDoNothing)
{
    host().startUp();
    // An arbitrary client record for this process. Every slot below returns 0 without any other
    // observable effect.
    const AudioServerPlugInClientInfo client{7, getpid(), true, nullptr};
    EXPECT_EQ(api().AddDeviceClient(driver(), 3, &client), 0);
    EXPECT_EQ(api().RemoveDeviceClient(driver(), 3, &client), 0);
    EXPECT_EQ(api().PerformDeviceConfigurationChange(driver(), 3, 1, nullptr), 0);
    EXPECT_EQ(api().AbortDeviceConfigurationChange(driver(), 3, 1, nullptr), 0);
    EXPECT_EQ(api()._reserved, nullptr);
}

}  // namespace
