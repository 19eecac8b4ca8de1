// What a hosted plug-in can call back into: the extension tables, logging, thread
// identification, latency updates, and the main-thread and resize requests that are
// posted to the message thread behind the instance's liveness guard.
#include "ClapTestSupport.h"

#include <thread>

using namespace clapTest;

namespace {
using ClapHostCallbacksTest = ClapTest;

// A zero-initialised static host whose address stays the same for every call; these callbacks are
// exercised without any instance behind it.
const clap_host_t* someHost()
{
    static const clap_host_t host{};
    return &host;
}

// Looks an extension up by id and casts it to the table type the caller names; nullptr when the id
// is not offered.
template<typename Table> const Table* table(const char* id)
{
    return static_cast<const Table*>(ClapPluginInstance::hostGetExtension(someHost(), id));
}

TEST_F(ClapHostCallbacksTest, sevenExtensionsAnswerToTheirExactIdsOnly)
{
    for (auto id :
         {"clap.thread-check", "clap.log", "clap.state", "clap.latency", "clap.params", "clap.audio-ports", "clap.gui"})
        EXPECT_NE(ClapPluginInstance::hostGetExtension(someHost(), id), nullptr) << id;

    // Changed case, suffixes, a trailing space, an empty id and extensions not offered all give
    // nullptr, so only an exact id matches.
    for (auto id :
         {"clap.Log", "CLAP.GUI", "clap.gui.draft", "clap.note-ports", "clap.timer-support", "", "clap.audio-ports "})
        EXPECT_EQ(ClapPluginInstance::hostGetExtension(someHost(), id), nullptr) << "'" << id << "'";
    EXPECT_EQ(ClapPluginInstance::hostGetExtension(someHost(), nullptr), nullptr);
}

TEST_F(ClapHostCallbacksTest, logWritesWarningsAndWorseWithOurPrefix)
{
    const auto* log = table<clap_host_log_t>(CLAP_EXT_LOG);
    ASSERT_NE(log, nullptr);

    struct Case {
        clap_log_severity severity;
        const char* message;
        bool written;
    };
    // Each case holds severity, message and whether a line is expected: debug and info are
    // dropped, and a null message or a negative severity writes nothing.
    const Case cases[]{
        {CLAP_LOG_DEBUG, "debug", false},
        {CLAP_LOG_INFO, "info", false},
        {CLAP_LOG_WARNING, "warning", true},
        {CLAP_LOG_ERROR, "error", true},
        {CLAP_LOG_FATAL, "fatal", true},
        {CLAP_LOG_HOST_MISBEHAVING, "host misbehaving", true},
        {CLAP_LOG_PLUGIN_MISBEHAVING, "plug-in misbehaving", true},
        {CLAP_LOG_ERROR, nullptr, false},
        {-1, "negative", false},
    };
    for (const auto& c : cases) {
        CapturingLogger logger;
        log->log(someHost(), c.severity, c.message);
        // A written line is the fixed prefix followed by the message unchanged.
        const juce::StringArray expected =
            c.written ? juce::StringArray{juce::String("[Harmova] CLAP: ") + c.message} : juce::StringArray{};
        EXPECT_EQ(logger.lines, expected) << c.severity;
    }

    CapturingLogger logger;
    // The message bytes must reach the logger decoded as UTF-8 rather than byte by byte.
    log->log(someHost(), CLAP_LOG_WARNING, "gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(logger.lines[0], juce::String("[Harmova] CLAP: ") + juce::String::fromUTF8("gr\xc3\xbc\xc3\x9f"));
}

TEST_F(ClapHostCallbacksTest, aPluginsWarningOnInitReachesTheLogger)
{
    CapturingLogger logger;
    // The gain fixture logs while it initialises; only its warning-level line is expected.
    auto created = create(fixture("gain"), "Test Gain");

    ASSERT_NE(created.instance, nullptr);
    EXPECT_EQ(logger.lines, juce::StringArray{"[Harmova] CLAP: gain ready"}) << "the info line is dropped";
}

TEST_F(ClapHostCallbacksTest, theMessageThreadIsMainAndEveryOtherThreadIsAudio)
{
    const auto* threads = table<clap_host_thread_check_t>(CLAP_EXT_THREAD_CHECK);
    EXPECT_TRUE(threads->is_main_thread(someHost()));
    EXPECT_FALSE(threads->is_audio_thread(someHost()));

    bool main = true, audio = false;
    // A fresh thread must report not main and audio, since any thread other than the message
    // thread counts as audio.
    std::thread([&] {
        main = threads->is_main_thread(someHost());
        audio = threads->is_audio_thread(someHost());
    }).join();
    EXPECT_FALSE(main);
    EXPECT_TRUE(audio);
}

TEST_F(ClapHostCallbacksTest, tablesThatOnlyAcceptTheCall)
{
    const auto* ports = table<clap_host_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    // Flags double from 1 up to the rescan-list flag, and none is reported as supported.
    for (uint32_t flag = 1; flag <= CLAP_AUDIO_PORTS_RESCAN_LIST; flag <<= 1)
        EXPECT_FALSE(ports->is_rescan_flag_supported(someHost(), flag)) << flag;
    ports->rescan(someHost(), CLAP_AUDIO_PORTS_RESCAN_LIST);

    const auto* gui = table<clap_host_gui_t>(CLAP_EXT_GUI);
    EXPECT_FALSE(gui->request_show(someHost()));
    EXPECT_FALSE(gui->request_hide(someHost()));
    gui->resize_hints_changed(someHost());
    gui->closed(someHost(), true);

    const auto* params = table<clap_host_params_t>(CLAP_EXT_PARAMS);
    params->rescan(someHost(), CLAP_PARAM_RESCAN_ALL);
    params->clear(someHost(), 1, CLAP_PARAM_CLEAR_ALL);
    params->request_flush(someHost());
    table<clap_host_state_t>(CLAP_EXT_STATE)->mark_dirty(someHost());
    // Each of these calls must return without effect and without needing a live instance.
    table<clap_host_latency_t>(CLAP_EXT_LATENCY)->changed(someHost());  // no instance behind it: nothing happens
}

TEST_F(ClapHostCallbacksTest, requestsFromAnotherThreadRunOnTheMessageThreadInOrder)
{
    auto created = create(fixture("ticker"), "Ticker");
    ASSERT_NE(created.instance, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> resizes;
    created.clap()->setResizeCallback([&](uint32_t w, uint32_t h) { resizes.emplace_back(w, h); });

    // prepareToPlay makes the ticker fixture start a worker thread that asks for main-thread
    // callbacks and a resize, recording each step as an event.
    created.instance->prepareToPlay(48000.0, 64);
    EXPECT_EQ(countEvent("ticker:worker main=0 audio=1"), 1);
    EXPECT_EQ(countEvent("ticker:resize answered=1"), 1) << "answered at once";
    EXPECT_TRUE(eventsStartingWith("ticker:on_main_thread").empty()) << "nothing runs before the message loop";
    EXPECT_TRUE(resizes.empty());
    // Latency is still 100 because no main-thread callback has run yet.
    EXPECT_EQ(created.instance->getLatencySamples(), 100);

    // Pumps the message loop until the resize has arrived and at least three main-thread callbacks
    // have run.
    EXPECT_TRUE(dispatchMessagesUntil(
        [&] { return !resizes.empty() && eventsStartingWith("ticker:on_main_thread").size() >= 3; }));

    EXPECT_EQ(eventsStartingWith("ticker:on_main_thread"),
              (std::vector<std::string>(3, "ticker:on_main_thread main=1")));
    EXPECT_EQ(resizes, (std::vector<std::pair<uint32_t, uint32_t>>{{640u, 480u}}));
    // Latency goes from 100 to 400 across the three main-thread callbacks, each reporting its
    // change.
    EXPECT_EQ(created.instance->getLatencySamples(), 400) << "each callback raised the latency and said so";
}

TEST_F(ClapHostCallbacksTest, aResizeRequestWithoutACallbackIsAnsweredTrueAndChangesNothing)
{
    auto created = create(fixture("ticker"), "Ticker");
    ASSERT_NE(created.instance, nullptr);
    created.instance->prepareToPlay(48000.0, 64);
    // No resize callback is set here, yet the request is still answered true.
    dispatchMessages();

    EXPECT_EQ(countEvent("ticker:resize answered=1"), 1);
}

TEST_F(ClapHostCallbacksTest, requestsPostedBeforeDestructionNeverReachThePlugin)
{
    auto created = create(fixture("ticker"), "Ticker");
    ASSERT_NE(created.instance, nullptr);
    bool resized = false;
    created.clap()->setResizeCallback([&](uint32_t, uint32_t) { resized = true; });
    created.instance->prepareToPlay(48000.0, 64);

    // Destroying the instance before the message loop runs leaves its posted requests queued
    // behind the liveness guard.
    created.instance.reset();  // the library is unloaded too
    EXPECT_FALSE(isLoaded(fixture("ticker")));
    // The queued requests run only now, after destruction, and must reach neither the plug-in nor
    // the resize callback.
    dispatchMessages();

    EXPECT_TRUE(eventsStartingWith("ticker:on_main_thread").empty());
    EXPECT_FALSE(resized);
}
}  // namespace
