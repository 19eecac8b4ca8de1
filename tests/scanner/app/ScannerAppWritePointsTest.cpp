// When the output file is written: at every fifth count of the run-wide counter and at
// the end of every scanned format, each time by deleting the file and writing it anew.
// A format of n candidates adds n to the counter.
#include "scanner/app/ScannerProcess.h"
#include "scanner/app/ScannerXml.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Number of writes that the counter totals at the end of each format call for.
int expectedWrites(const std::vector<std::pair<std::string, int>>& totals)
{
    int writes = 0, previous = 0;

    for (const auto& [format, total] : totals) {
        writes += total / 5 - previous / 5;  // multiples of 5 reached in this format
        writes += 1;  // end of the format
        previous = total;
    }

    return writes;
}

int count(const std::vector<OutputEvent>& events, OutputEvent kind)
{
    return (int)std::count(events.begin(), events.end(), kind);
}

// Every write after the first replaces the file: a deletion comes right before it.
void expectDeleteBeforeEachRewrite(const std::vector<OutputEvent>& events)
{
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), OutputEvent::written) << "no file to delete before the first write";

    for (size_t i = 1; i < events.size(); ++i)
        if (events[i] == OutputEvent::written)
            EXPECT_EQ(events[i - 1], OutputEvent::deleted) << "write " << i;
}

TEST(ScannerWritePoints, TwelveCandidatesWriteAtFiveTenAndTheEnd)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 12);
    const auto output = sandbox.root() / "out.xml";
    std::vector<OutputEvent> events;

    const auto run = sandbox.runWatching({output.string(), "CLAP"}, output, events);

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    EXPECT_EQ(formatTotals(run), (std::vector<std::pair<std::string, int>>{{"CLAP", 12}}));
    EXPECT_EQ(count(events, OutputEvent::written), 3) << "at 5, at 10 and at the end (12)";
    expectDeleteBeforeEachRewrite(events);
    EXPECT_EQ(parseScannerXml(readFile(output))->plugins().size(), 12u);
}

TEST(ScannerWritePoints, FormatsWithoutCandidatesStillWriteAtTheirEnd)
{
    ScannerSandbox sandbox;
    const auto output = sandbox.root() / "out.xml";
    std::vector<OutputEvent> events;

    const auto run = sandbox.runWatching({output.string(), "VST3"}, output, events);

    ASSERT_TRUE(run.endedNormally());
    EXPECT_EQ(formatTotals(run), (std::vector<std::pair<std::string, int>>{{"VST3", 0}}));
    EXPECT_EQ(count(events, OutputEvent::written), 1);
    const auto xml = parseScannerXml(readFile(output));
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->rootName, "KNOWNPLUGINS");
    EXPECT_TRUE(xml->children.empty());
}

// Twelve VST3 candidates first, then LV2 with whatever the system and the fixtures hold,
// then three CLAP candidates: the counter runs on across formats.
TEST(ScannerWritePoints, CounterRunsAcrossFormats)
{
    ScannerSandbox sandbox;
    // Empty bundles are candidates too: found by name, examined, yielding no plug-in.
    for (int i = 1; i <= 12; ++i)
        fs::create_directories(sandbox.vst3Folder() / ("empty" + std::to_string(i) + ".vst3"));
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 3);
    sandbox.environment["LV2_PATH"] = testPaths::scannerFixtureLv2MetadataDir;
    const auto output = sandbox.root() / "out.xml";
    std::vector<OutputEvent> events;

    const auto run = sandbox.runWatching({output.string()}, output, events);

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    const auto totals = formatTotals(run);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0], std::make_pair(std::string("VST3"), 12));

    const auto xml = parseScannerXml(readFile(output));
    ASSERT_TRUE(xml);
    int lv2Plugins = 0;
    for (const auto& plugin : xml->plugins())
        lv2Plugins += plugin["format"] == "LV2" ? 1 : 0;
    ASSERT_GT(lv2Plugins, 0) << "at least the metadata fixture";
    EXPECT_EQ(totals[1].second, 12 + lv2Plugins);
    EXPECT_EQ(totals[2].second, totals[1].second + 3);

    EXPECT_EQ(count(events, OutputEvent::written), expectedWrites(totals));
    expectDeleteBeforeEachRewrite(events);
}
}  // namespace
