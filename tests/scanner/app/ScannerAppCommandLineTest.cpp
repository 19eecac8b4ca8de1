// The scanner's command line: usage, --help and --version, the format filter, where
// the output goes and what happens when it cannot go there.
#include "scanner/app/ScannerProcess.h"
#include "scanner/app/ScannerXml.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// The exact text every refused command line must print to standard error, newline included. That
// is 48 visible characters plus the newline, 49 in all.
const std::string usageLine = "Usage: PluginScanner <output-file> [format-name]\n";

using Lines = std::vector<std::string>;

// The three standard-error lines of a CLAP-only run that finds count plug-ins: the format start,
// its total and the closing summary.
Lines clapOnlyLines(int count)
{
    return {"Scanning format: CLAP", "Format CLAP done. Total: " + std::to_string(count),
            "Scan complete. Found " + std::to_string(count) + " plugins."};
}

// A command line that must be refused with the usage line. The program name is not part of
// arguments.
struct UsageCase {
    const char* reason;
    std::vector<std::string> arguments;
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.reason;
}

class ScannerUsage : public testing::TestWithParam<UsageCase> {};

// A refusal still exits with status 0. The sandbox tree is counted before and after the run, so
// any new output or pedal file fails the test.
TEST_P(ScannerUsage, WritesExactlyTheUsageLineAndNothingElse)
{
    ScannerSandbox sandbox;
    // With one plug-in present, a scan that wrongly started would create files and change the
    // count taken next.
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);
    const auto before = std::distance(fs::recursive_directory_iterator(sandbox.root()), {});

    const auto run = sandbox.run(GetParam().arguments);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.standardError, usageLine);
    // Pins the length as well, so stray spaces or a second line fail even if the text comparison
    // were loosened.
    EXPECT_EQ(run.standardError.size(), 49u);
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(sandbox.root()), {}), before)
        << "no output file and no pedal file";
}

// An empty output path is no output file, with or without a format after it.
INSTANTIATE_TEST_SUITE_P(, ScannerUsage,
                         testing::Values(UsageCase{"NoArgument", {}}, UsageCase{"EmptyOutputFile", {""}},
                                         UsageCase{"EmptyOutputFileWithAFormat", {"", "CLAP"}},
                                         // An option is never an output file: one we do not know is a mistake.
                                         UsageCase{"AnUnknownOption", {"--output", "CLAP"}},
                                         UsageCase{"AnUnknownOptionAfterTheOutputFile", {"out.xml", "-x"}}),
                         [](const auto& info) { return std::string(info.param.reason); });

// --help and --version answer on standard output and end the program, whatever
// else the line holds: no scan, no file.
struct AnswerCase {
    const char* reason;
    std::vector<std::string> arguments;
    std::string output;  // exactly, or its first line for the help
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.reason;
}

class ScannerAnswers : public testing::TestWithParam<AnswerCase> {};

// When a case expects this line, the test checks the output's first line and the options it names,
// not the whole help.
const std::string helpFirstLine = "Usage: LudwellPluginScanner [options] <output-file> [format-name]";

TEST_P(ScannerAnswers, OnStandardOutputWithStatus0AndNoFile)
{
    const AnswerCase& c = GetParam();
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);
    const auto before = std::distance(fs::recursive_directory_iterator(sandbox.root()), {});

    const auto run = sandbox.run(c.arguments);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.standardError, "") << "no scan, no usage line";
    // The branch is picked by comparing with helpFirstLine, so help cases must use this very
    // string.
    if (c.output == helpFirstLine) {
        // If there is no newline, find gives npos and substr takes the whole output.
        EXPECT_EQ(run.standardOutput.substr(0, run.standardOutput.find('\n')), helpFirstLine) << run.standardOutput;
        // The help must mention every option it accepts, the bare double dash included.
        for (const char* option : {"--help", "--version", "--"})
            EXPECT_NE(run.standardOutput.find(option), std::string::npos) << "the help leaves out " << option;
    } else {
        EXPECT_EQ(run.standardOutput, c.output);
    }
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(sandbox.root()), {}), before)
        << "no output file and no pedal file";
}

// Help or version wins even after an output file or before a format name. No scan runs in either
// case.
INSTANTIATE_TEST_SUITE_P(, ScannerAnswers,
                         testing::Values(AnswerCase{"Help", {"--help"}, helpFirstLine},
                                         AnswerCase{"ShortHelp", {"-h"}, helpFirstLine},
                                         AnswerCase{"HelpAfterAnOutputFile", {"out.xml", "--help"}, helpFirstLine},
                                         AnswerCase{"Version", {"--version"}, "LudwellPluginScanner 1.7.2\n"},
                                         AnswerCase{"ShortVersion", {"-v"}, "LudwellPluginScanner 1.7.2\n"},
                                         AnswerCase{"VersionWithAFormat", {"--version", "CLAP"},
                                                    "LudwellPluginScanner 1.7.2\n"}),
                         [](const auto& info) { return std::string(info.param.reason); });

// The double dash ends option parsing. "--help" then names the output file in the working folder,
// and CLAP still filters the scan.
TEST(ScannerCommandLine, AfterTwoDashesAnArgumentBeginningWithADashIsTheOutputFile)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);

    const auto run = sandbox.run({"--", "--help", "CLAP"});

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    EXPECT_EQ(run.errorLines(), clapOnlyLines(1));
    EXPECT_EQ(run.standardOutput, "");
    // The output lands in a file literally called "--help" in the sandbox root.
    const auto xml = parseScannerXml(readFile(sandbox.root() / "--help"));
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->plugins().size(), 1u);
}

TEST(ScannerCommandLine, OneFormatScansOnlyThatFormat)
{
    ScannerSandbox sandbox;
    // Three copies, so the last candidate must be examined and counted too.
    const auto copies = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 3);
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "CLAP"});

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    EXPECT_EQ(run.errorLines(), clapOnlyLines(3));

    const auto xml = parseScannerXml(readFile(output));
    ASSERT_TRUE(xml);
    const auto plugins = xml->plugins();
    ASSERT_EQ(plugins.size(), 3u) << "every candidate is examined, the last one too";

    // Each listed entry carries the CLAP format attribute, so nothing from another format slipped
    // in.
    for (const auto& plugin : plugins)
        EXPECT_EQ(plugin["format"], "CLAP");
}

TEST(ScannerCommandLine, FormatNameIsCaseSensitive)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 3);
    const auto output = sandbox.root() / "out.xml";
    // Seeds an earlier result that must survive a run in which no format is registered.
    writeFile(output, "an earlier result");

    const auto run = sandbox.run({output.string(), "clap"});

    ASSERT_TRUE(run.endedNormally());
    // "clap" matches no format, so no format starts and only the summary with 0 is printed.
    EXPECT_EQ(run.errorLines(), Lines{"Scan complete. Found 0 plugins."});
    EXPECT_EQ(readFile(output), "an earlier result");
}

TEST(ScannerCommandLine, UnknownFormatWritesNoFile)
{
    ScannerSandbox sandbox;
    const auto output = sandbox.root() / "out.xml";

    // No AudioUnit format is registered here. Nothing is scanned, and no output file is created
    // where none existed.
    const auto run = sandbox.run({output.string(), "AudioUnit"});

    ASSERT_TRUE(run.endedNormally());
    EXPECT_EQ(run.errorLines(), Lines{"Scan complete. Found 0 plugins."});
    EXPECT_FALSE(fs::exists(output));
}

TEST(ScannerCommandLine, ANewRunReplacesAnEarlierFileCompletely)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 2);
    const auto output = sandbox.root() / "out.xml";
    // The seed is a valid plug-in list, so a merge instead of a replacement would keep the stale
    // entry.
    writeFile(output, "<KNOWNPLUGINS><PLUGIN name=\"left over\"/></KNOWNPLUGINS>");

    ASSERT_TRUE(sandbox.run({output.string(), "CLAP"}).endedNormally());

    const auto text = readFile(output);
    EXPECT_EQ(text.find("left over"), std::string::npos);
    ASSERT_TRUE(parseScannerXml(text));
    // Exactly the two plug-ins laid out, nothing carried over.
    EXPECT_EQ(parseScannerXml(text)->plugins().size(), 2u);
}

TEST(ScannerCommandLine, RelativeAndHomeOutputPaths)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);

    ASSERT_TRUE(sandbox.run({"relative.xml", "CLAP"}).endedNormally());
    EXPECT_TRUE(fs::exists(sandbox.root() / "relative.xml")) << "taken against the working folder";

    // A leading tilde is expanded to the sandbox's home, not to the working folder.
    ASSERT_TRUE(sandbox.run({"~/in-home.xml", "CLAP"}).endedNormally());
    EXPECT_TRUE(fs::exists(sandbox.home() / "in-home.xml"));
}

// An output path below the sandbox root that cannot be created, because its parent folder is
// missing or is a regular file.
struct UnwritableCase {
    const char* reason;
    const char* outputBelowRoot;
};

void PrintTo(const UnwritableCase& c, std::ostream* out)
{
    *out << c.reason;
}

class ScannerUnwritableOutput : public testing::TestWithParam<UnwritableCase> {};

// Seven candidates mean writes at five and at the end, and both fail. The scan must still count
// all seven and end normally.
TEST_P(ScannerUnwritableOutput, ScanRunsToItsEnd)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 7);
    // Provides the regular file that the FolderIsAFile case needs in place of a folder.
    writeFile(sandbox.root() / "a-file", "not a folder");

    const auto run = sandbox.run({(sandbox.root() / GetParam().outputBelowRoot).string(), "CLAP"});

    EXPECT_TRUE(run.endedNormally());
    EXPECT_EQ(run.errorLines(), clapOnlyLines(7));
}

INSTANTIATE_TEST_SUITE_P(, ScannerUnwritableOutput,
                         testing::Values(UnwritableCase{"MissingFolder", "missing/out.xml"},
                                         UnwritableCase{"FolderIsAFile", "a-file/out.xml"}),
                         [](const auto& info) { return std::string(info.param.reason); });

TEST(ScannerCommandLine, AllFormatsInTheirOrderWithoutADisplay)
{
    ScannerSandbox sandbox;  // no DISPLAY, no session bus in its environment
    const auto output = sandbox.root() / "out.xml";

    // Without a format name, every registered format is scanned.
    const auto run = sandbox.run({output.string()});

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    const auto totals = formatTotals(run);
    // One total per format, in registration order: VST3, LV2, CLAP.
    ASSERT_EQ(totals.size(), 3u) << run.standardError;
    EXPECT_EQ(totals[0].first, "VST3");
    EXPECT_EQ(totals[1].first, "LV2");
    EXPECT_EQ(totals[2].first, "CLAP");

    const auto lines = run.errorLines();
    // A start line and a total line for each of the three formats, plus the summary, makes 7. Any
    // further line is output that is not the scanner's own.
    ASSERT_EQ(lines.size(), 7u) << "only our own lines reach standard error:\n" << run.standardError;
    EXPECT_EQ(lines.front(), "Scanning format: VST3");
    // The summary repeats the total printed after the last format.
    EXPECT_EQ(lines.back(), "Scan complete. Found " + std::to_string(totals.back().second) + " plugins.");
}
}  // namespace
