// A minute of recording "Harmova Mic" while an engine that does not run in
// lockstep with the graph writes (late wake-ups, a clock 300 ppm fast or slow)
// and other processes load every core: no gap, no jump. A minimal source on
// the same graph, recorded at the same time, is the control: a stretch that
// the graph itself lost for every client (an xrun on a machine without
// real-time scheduling) shows in both recordings at the same moment and is not
// the host's.

#include "MicHostTesting.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace mic {
namespace {

struct WriterTiming {
    const char* name;
    const char* ppm;
    const char* jitterMs;
};

class RecordsAMinuteWithoutAGap : public MicHostTest, public ::testing::WithParamInterface<WriterTiming> {};

// Seconds of recording: VMIC_SOAK_SECONDS, else 60.
int soakSeconds()
{
    const char* value = std::getenv("VMIC_SOAK_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 0;
    return seconds > 0 ? seconds : 60;
}

// Busy processes, one per core, at the lowest priority: the load takes every
// idle moment of every core without delaying the other tests that run beside it.
class CoreLoad {
public:
    CoreLoad()
    {
        for (long i = 0, n = sysconf(_SC_NPROCESSORS_ONLN); i < n; ++i)
            busy_.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{"nice", "-n", "19", "sh", "-c", "while :; do :; done"}));
    }

private:
    std::vector<std::unique_ptr<ChildProcess>> busy_;
};

// When a growing recording's frame 0 was heard: its first bytes' arrival, less
// what they already held.
struct Recording {
    std::string file;
    std::unique_ptr<ChildProcess> recorder;
    std::chrono::steady_clock::time_point start{};

    void notice(std::chrono::steady_clock::time_point now)
    {
        const off_t bytes = fileSize(file);
        if (start == std::chrono::steady_clock::time_point{} && bytes > 0)
            start = now - std::chrono::microseconds(int64_t(1e6 * double(bytes / sizeof(Frame)) / 48000.0));
    }
    double seconds(size_t frame) const
    {
        return std::chrono::duration<double>(start.time_since_epoch()).count() + double(frame) / 48000.0;
    }
};

TEST_P(RecordsAMinuteWithoutAGap, WhileEveryCoreIsBusy)
{
    if (std::getenv("VMIC_PRIVATE_SHM") == nullptr)
        GTEST_SKIP() << "no /dev/shm of its own: the ring's one name would be shared with other tests";
    const int seconds = soakSeconds();
    startPipeWire();
    startWriter(seconds + 30, {"--ppm", GetParam().ppm, "--jitter-ms", GetParam().jitterMs});
    publishNode();
    ChildProcess control(atAudioPriority({testPaths::vmicFloorSource, "vmic-control"}));
    ASSERT_TRUE(waitFor([&] { return pipewire->hasNode("vmic-control"); }, 10s));
    CoreLoad load;

    Recording mic{pipewire->folder() + "/mic.raw", nullptr, {}};
    Recording reference{pipewire->folder() + "/control.raw", nullptr, {}};
    mic.recorder = std::make_unique<ChildProcess>(recorderCommand(Recorder::PipeWire, mic.file));
    reference.recorder = std::make_unique<ChildProcess>(atAudioPriority(
        {"pw-record", "--target", "vmic-control", "--rate", "48000", "--channels", "2", "--format", "f32",
         reference.file}));
    const auto wanted = off_t(size_t(seconds) * 48000 * sizeof(Frame));
    const bool complete = waitFor(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            mic.notice(now);
            reference.notice(now);
            return fileSize(mic.file) >= wanted;
        },
        std::chrono::seconds(seconds + 30));
    mic.recorder->signal(SIGINT);
    reference.recorder->signal(SIGINT);
    mic.recorder->wait(5s);
    reference.recorder->wait(5s);
    ASSERT_TRUE(complete) << "the recorder wrote " << fileSize(mic.file) << " bytes";

    const RecordingCheck check = checkRecording(readFrames(mic.file), kTone);
    const RecordingCheck controlCheck = checkRecording(readFrames(reference.file), kControlTone);
    ASSERT_NE(check.soundStart, RecordingCheck::kNone) << "silence";
    RecordingCheck unexplained;
    for (const Break& b : check.breaks) {
        const double at = mic.seconds(b.first);
        const bool graphs = std::any_of(controlCheck.breaks.begin(), controlCheck.breaks.end(),
                                        [&](const Break& c) { return std::fabs(reference.seconds(c.first) - at) < 0.25; });
        if (!graphs)
            unexplained.breaks.push_back(b);
    }
    host->stop();
    const std::string log = readWholeFile(hostLog());
    const size_t last = log.rfind("stopped;");
    const std::string account = last == std::string::npos ? "" : log.substr(last, log.find('\n', last) - last);
    const std::string report = "the host's recording: " + check.describe() + "; not in the control's: " +
        unexplained.describe() + "; the control's: " + controlCheck.describe() + "; the host's account: " + account;
    std::printf("%s\n", report.c_str());

    // The jitter buffer never ran dry...
    EXPECT_NE(account.find(" in 0 underruns"), std::string::npos) << report;
    // ...and the recording lost no more than a minimal source on the same
    // graph did meanwhile: none where the graph kept every cycle. (Without
    // real-time scheduling, a client that the graph found late loses that
    // cycle, the control as well as the host, each at its own moments.)
    EXPECT_LE(unexplained.breaks.size(), controlCheck.breaks.size()) << report;
}

INSTANTIATE_TEST_SUITE_P(Writers, RecordsAMinuteWithoutAGap,
                         ::testing::Values(WriterTiming{"LateByUpTo4Milliseconds", "0", "4"},
                                           WriterTiming{"ClockFast300ppm", "300", "1"},
                                           WriterTiming{"ClockSlow300ppm", "-300", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mic
