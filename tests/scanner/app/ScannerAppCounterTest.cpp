// The counter counts every candidate a format's scan steps through, the last one
// included, and the output file is written whenever it reaches a multiple of five and
// once more at the end of the format.
#include "scanner/app/ScannerProcess.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {
int nonEmptyLines(const std::string& text)
{
    std::istringstream in(text);
    int lines = 0;

    for (std::string line; std::getline(in, line);)
        lines += line.empty() ? 0 : 1;

    return lines;
}

void emptyVst3Bundles(ScannerSandbox& sandbox, int count)
{
    // A bundle folder is a candidate by its name alone: examined, yielding no plug-in.
    for (int i = 1; i <= count; ++i)
        fs::create_directories(sandbox.vst3Folder() / ("empty" + std::to_string(i) + ".vst3"));
}

struct CounterCase {
    const char* reason;
    const char* format;
    // Lays the candidates out in the sandbox and answers how many there are.
    std::function<int(ScannerSandbox&)> layOut;
};

void PrintTo(const CounterCase& c, std::ostream* out)
{
    *out << c.reason;
}

class ScannerCounter : public testing::TestWithParam<CounterCase> {};

TEST_P(ScannerCounter, CountsEveryCandidateAndWritesAtEachFifth)
{
    ScannerSandbox sandbox;
    const int candidates = GetParam().layOut(sandbox);
    ASSERT_GT(candidates, 0);
    const auto output = sandbox.root() / "out.xml";
    std::vector<OutputEvent> events;

    const auto run = sandbox.runWatching({output.string(), GetParam().format}, output, events);

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    EXPECT_EQ(formatTotals(run), (std::vector<std::pair<std::string, int>>{{GetParam().format, candidates}}));
    EXPECT_EQ(run.errorLines().back(), "Scan complete. Found " + std::to_string(candidates) + " plugins.");
    EXPECT_EQ(std::count(events.begin(), events.end(), OutputEvent::written), candidates / 5 + 1)
        << "one write at each multiple of five and one at the end";
}

INSTANTIATE_TEST_SUITE_P(
    , ScannerCounter,
    testing::Values(
        CounterCase{"OneVst3Bundle", "VST3",
                    [](ScannerSandbox& sandbox) {
                        emptyVst3Bundles(sandbox, 1);
                        return 1;
                    }},
        // The last candidate makes the count five: that write comes before the end's.
        CounterCase{"FiveVst3BundlesWriteAtFiveAndAtTheEnd", "VST3",
                    [](ScannerSandbox& sandbox) {
                        emptyVst3Bundles(sandbox, 5);
                        return 5;
                    }},
        CounterCase{"OneClapLibrary", "CLAP",
                    [](ScannerSandbox& sandbox) {
                        copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);
                        return 1;
                    }},
        CounterCase{"TenClapLibrariesWriteAtFiveTenAndTheEnd", "CLAP",
                    [](ScannerSandbox& sandbox) {
                        copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 10);
                        return 10;
                    }},
        // The LV2 format always adds the system's folders: its candidates are every
        // plug-in the LV2 tools list there and in the metadata fixture.
        CounterCase{"EveryLv2PluginTheLv2ToolsList", "LV2",
                    [](ScannerSandbox& sandbox) {
                        sandbox.environment["LV2_PATH"] = testPaths::scannerFixtureLv2MetadataDir;
                        auto toolEnvironment = sandbox.environment;
                        toolEnvironment["LV2_PATH"] = std::string(testPaths::scannerFixtureLv2MetadataDir) + ":" +
                                                      sandbox.home().string() +
                                                      "/.lv2:/usr/lib/lv2:/usr/local/lib/lv2";
                        return nonEmptyLines(commandOutput("lv2ls", toolEnvironment));
                    }}),
    [](const auto& info) { return std::string(info.param.reason); });
}  // namespace
