// The dead-man's pedal: a plug-in that crashes the scanner stays named in the pedal
// file; the next run lists it as blacklisted without loading it, the run after that
// examines it again, and runs that skip its format leave its line alone.
#include "scanner/app/ScannerProcess.h"
#include "scanner/app/ScannerXml.h"
#include "support/TestPaths.h"

#include <csignal>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Two CLAP plug-ins, one that crashes and one plain, plus a fixed output path in one sandbox.
struct CrashingSetup {
    ScannerSandbox sandbox;
    fs::path crashing;
    fs::path plain;
    fs::path output;

    CrashingSetup()
    {
        crashing = copyFixture(testPaths::scannerFixtureCrash, sandbox.clapFolder(), "crash", 1).front();
        plain = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1).front();
        output = sandbox.root() / "out.xml";
    }

    // Every scan reuses the sandbox and the output, so pedal and blacklist carry over from call to
    // call.
    ScannerRun scan(const std::string& format) const { return sandbox.run({output.string(), format}); }
};

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ScannerPedal, CrashThenBlacklistThenExamineAgain)
{
    CrashingSetup setup;

    const auto crashed = setup.scan("CLAP");
    EXPECT_EQ(crashed.signal, SIGSEGV);
    EXPECT_EQ(crashed.errorLines(), std::vector<std::string>{"Scanning format: CLAP"})
        << "no further lines after the crash";
    // The pedal's last entry names the plug-in that crashed.
    EXPECT_EQ(readPedalEntries(setup.sandbox.pedalFile()).back(), setup.crashing.string());

    const auto recovered = setup.scan("CLAP");
    ASSERT_TRUE(recovered.endedNormally()) << "the crashing plug-in was not loaded";
    const auto xml = parseScannerXml(readFile(setup.output));
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->blacklisted(), std::vector<std::string>{setup.crashing.string()});
    ASSERT_EQ(xml->plugins().size(), 1u);
    EXPECT_EQ(xml->plugins().front()["file"], setup.plain.string());
    // The recovering run takes the entry off the pedal, which is why the next run loads the
    // plug-in again.
    EXPECT_FALSE(contains(readPedalEntries(setup.sandbox.pedalFile()), setup.crashing.string()));
    EXPECT_TRUE(fs::exists(setup.sandbox.pedalFile())) << "the pedal file is never deleted";

    const auto again = setup.scan("CLAP");
    // The third run is no longer shielded, so it crashes once more.
    EXPECT_EQ(again.signal, SIGSEGV) << "the run after the blacklisting examines it again";
}

TEST(ScannerPedal, LineOfAFormatFilteredOutStays)
{
    CrashingSetup setup;
    ASSERT_EQ(setup.scan("CLAP").signal, SIGSEGV);

    // Runs of other formats never reach CLAP. They still list the crasher as blacklisted and keep
    // its pedal line.
    for (const auto* otherFormat : {"VST3", "LV2"}) {
        const auto run = setup.scan(otherFormat);
        ASSERT_TRUE(run.endedNormally()) << otherFormat;
        const auto xml = parseScannerXml(readFile(setup.output));
        ASSERT_TRUE(xml);
        EXPECT_EQ(xml->blacklisted(), std::vector<std::string>{setup.crashing.string()}) << otherFormat;
        EXPECT_TRUE(contains(readPedalEntries(setup.sandbox.pedalFile()), setup.crashing.string())) << otherFormat;
    }

    // A run of all formats reaches CLAP at last and steps over the entry.
    const auto all = setup.sandbox.run({setup.output.string()});
    ASSERT_TRUE(all.endedNormally());
    // The all-format run consumes the entry, as the CLAP-only run did.
    EXPECT_FALSE(contains(readPedalEntries(setup.sandbox.pedalFile()), setup.crashing.string()));
}
}  // namespace

namespace {
TEST(ScannerPedal, WorksWhenTheTemporaryFolderDoesNotExistYet)
{
    CrashingSetup setup;
    const auto missing = setup.sandbox.root() / "not-yet" / "tmp";
    // TMPDIR names a folder that does not exist, so the pedal can only be written after it is
    // created.
    setup.sandbox.environment["TMPDIR"] = missing.string();

    ASSERT_EQ(setup.scan("CLAP").signal, SIGSEGV);
    // The pedal file lies directly in the folder given by TMPDIR.
    EXPECT_EQ(readPedalEntries(missing / "LudwellDeadPedal.txt").back(), setup.crashing.string());

    const auto recovered = setup.scan("CLAP");
    // The second run reads the pedal from that same folder and skips the crasher.
    EXPECT_TRUE(recovered.endedNormally()) << "the crash is not repeated";
}
}  // namespace
