// Plug-in folders that work against the scan: link cycles, files that are no regular
// files, cut-off libraries, names with line breaks or bytes that are not UTF-8, a
// plug-in that ends the process, an output path that names no file. Each run must end,
// list only what exists, and leave its pedal able to catch the culprit.
#include "scanner/app/ScannerProcess.h"
#include "scanner/app/ScannerXml.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Runs that might hang on a cycle or a FIFO are cut off after this, and timedOut reports it.
constexpr auto shortDeadline = std::chrono::seconds(30);

// The file attribute of each listed plug-in. An output that is missing or will not parse yields an
// empty list.
std::vector<std::string> listedFiles(const fs::path& output)
{
    std::vector<std::string> files;

    if (const auto xml = parseScannerXml(readFile(output)))
        for (const auto& plugin : xml->plugins())
            files.push_back(plugin["file"]);

    return files;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Names of links made inside folder a, each pointing at "..", so following one leads back to the
// CLAP folder itself.
struct LinkCase {
    const char* reason;
    std::vector<std::string> linksUp;  // each below the CLAP folder, pointing at ".."
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.reason;
}

class ScannerLinkCycles : public testing::TestWithParam<LinkCase> {};

TEST_P(ScannerLinkCycles, EveryRealFolderIsWalkedOnceAndEveryPluginListedOnce)
{
    ScannerSandbox sandbox;
    // Layout: the OK plug-in at the top, folder a for the upward links, b-link pointing at real,
    // and real holding the Linked plug-in. The link is made before its target exists.
    const auto plugin = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "OK", 1).front();
    fs::create_directories(sandbox.clapFolder() / "a");
    fs::create_directory_symlink(sandbox.clapFolder() / "real", sandbox.clapFolder() / "b-link");
    fs::create_directories(sandbox.clapFolder() / "real");
    const auto linked = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder() / "real", "Linked", 1).front();

    // The relative ".." resolves to the CLAP folder, so a walk that follows links without
    // remembering folders never ends.
    for (const auto& link : GetParam().linksUp)
        fs::create_directory_symlink("..", sandbox.clapFolder() / "a" / link);

    const auto output = sandbox.root() / "out.xml";
    const auto run = sandbox.run({output.string(), "CLAP"}, shortDeadline);

    ASSERT_FALSE(run.timedOut) << "the walk never ended";
    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    const auto files = listedFiles(output);
    // Two plug-ins exist, so exactly two entries. Neither the cycle nor real's second name may add
    // a duplicate.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(contains(files, plugin.string()));
    // The linked folder is walked through whichever name comes first, never twice.
    EXPECT_TRUE(contains(files, linked.string()) ||
                contains(files, (sandbox.clapFolder() / "b-link" / linked.filename()).string()));
}

INSTANTIATE_TEST_SUITE_P(, ScannerLinkCycles,
                         testing::Values(LinkCase{"OneLinkUp", {"up"}}, LinkCase{"TwoLinksUp", {"up1", "up2"}}),
                         [](const auto& info) { return std::string(info.param.reason); });

TEST(ScannerHostileFiles, OnlyRegularFilesAndFoldersAreCandidates)
{
    ScannerSandbox sandbox;
    const auto plugin = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1).front();
    // A FIFO named like a plug-in. Opening it with no writer would block, which the deadline would
    // catch.
    ASSERT_EQ(::mkfifo((sandbox.clapFolder() / "Fifo.clap").c_str(), 0600), 0);
    // A dangling link with the plug-in suffix.
    fs::create_symlink(sandbox.root() / "nowhere", sandbox.clapFolder() / "Dangling.clap");
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "CLAP"}, shortDeadline);

    ASSERT_FALSE(run.timedOut) << "blocked on the FIFO";
    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    EXPECT_EQ(listedFiles(output), std::vector<std::string>{plugin.string()});
    // A total of 1 shows that the FIFO and the dangling link were not even counted as candidates.
    EXPECT_EQ(formatTotals(run), (std::vector<std::pair<std::string, int>>{{"CLAP", 1}})) << "one candidate only";
}

TEST(ScannerHostileFiles, CutOffLibrariesAreNotOpened)
{
    ScannerSandbox sandbox;
    const auto whole = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "whole", 1).front();
    const auto size = fs::file_size(whole);

    // Each cut must be shorter than the whole library, or the copy would not be cut off at all.
    for (const auto cut : {4096ul, 8192ul, 12000ul}) {
        ASSERT_LT(cut, size);
        const auto truncated = sandbox.clapFolder() / ("cut" + std::to_string(cut) + ".clap");
        fs::copy_file(whole, truncated);
        // Shortens each copy to cut bytes, for example 4096, so the library lacks its tail.
        fs::resize_file(truncated, cut);
    }

    const auto output = sandbox.root() / "out.xml";
    const auto run = sandbox.run({output.string(), "CLAP"}, shortDeadline);

    // A signal here means a cut-off library was loaded and brought the scanner down.
    ASSERT_TRUE(run.endedNormally()) << "signal " << run.signal;
    EXPECT_EQ(listedFiles(output), std::vector<std::string>{whole.string()});
}

#ifdef HARMOVA_HAVE_JUCE_PLUGIN_FIXTURES
TEST(ScannerHostileFiles, AVst3BundleWithACutOffLibraryIsNotOpened)
{
    ScannerSandbox sandbox;
    const fs::path library = testPaths::scannerFixtureJuceVst3Library;
    // Three parents above the library is taken as the bundle folder, so the whole bundle is
    // copied, not only its binary.
    const auto bundle = library.parent_path().parent_path().parent_path();
    const auto copy = sandbox.vst3Folder() / bundle.filename();
    fs::copy(bundle, copy, fs::copy_options::recursive);
    // Only the library inside the copy is cut, to 8192 bytes; the rest of the bundle stays as it
    // was.
    fs::resize_file(copy / fs::relative(library, bundle), 8192);
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "VST3"}, shortDeadline);

    ASSERT_TRUE(run.endedNormally()) << "signal " << run.signal;
    // The bundle's library is cut off, so the bundle yields no plug-in.
    EXPECT_TRUE(listedFiles(output).empty());
}
#endif

TEST(ScannerHostileFiles, PathsWithLineBreaksAreNeverCandidates)
{
    ScannerSandbox sandbox;
    const auto plain = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1).front();
    // The crash fixture under names holding a line feed or a carriage return, and inside a folder
    // with a line feed. Loading any of them would end the run with a signal.
    fs::copy_file(testPaths::scannerFixtureCrash, sandbox.clapFolder() / "Crash\nFeed.clap");
    fs::copy_file(testPaths::scannerFixtureCrash, sandbox.clapFolder() / "Crash\rReturn.clap");
    fs::create_directories(sandbox.clapFolder() / "Folder\nBreak");
    fs::copy_file(testPaths::scannerFixtureCrash, sandbox.clapFolder() / "Folder\nBreak" / "Inside.clap");
    const auto output = sandbox.root() / "out.xml";

    // Two runs. Anything the first tried would reach the pedal and show up blacklisted in the
    // second; an empty blacklist both times shows that none was tried.
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        const auto run = sandbox.run({output.string(), "CLAP"}, shortDeadline);

        ASSERT_TRUE(run.endedNormally()) << "run " << runNumber << ": signal " << run.signal;
        const auto xml = parseScannerXml(readFile(output));
        ASSERT_TRUE(xml);
        EXPECT_TRUE(xml->blacklisted().empty()) << "run " << runNumber;
        EXPECT_EQ(listedFiles(output), std::vector<std::string>{plain.string()});
        // The pedal holds no entry, so those paths never got as far as loading.
        EXPECT_TRUE(readPedalEntries(sandbox.pedalFile()).empty()) << "run " << runNumber;
    }
}

// The rule holds for every format's candidates: empty VST3 bundles are candidates too
// (found by name, examined, giving no plug-in), so the counter shows which were taken.
TEST(ScannerHostileFiles, Vst3CandidatesFollowTheSameRule)
{
    ScannerSandbox sandbox;
    // Five bundle folders. Three carry a line feed, a carriage return or a byte that is not UTF-8,
    // so only the first two may count.
    for (const auto* name : {"fine.vst3", "second.vst3", "Line\nFeed.vst3", "Carriage\rReturn.vst3", "Latin\xe9.vst3"})
        fs::create_directories(sandbox.vst3Folder() / name);
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "VST3"}, shortDeadline);

    ASSERT_TRUE(run.endedNormally());
    // Empty bundles list nothing, so the format total of 2 is the only trace of which were taken.
    EXPECT_EQ(formatTotals(run), (std::vector<std::pair<std::string, int>>{{"VST3", 2}})) << "two candidates";
}

TEST(ScannerHostileFiles, NamesThatAreNotUtf8AreNeverListedAsPathsThatDoNotExist)
{
    ScannerSandbox sandbox;
    const auto plain = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1).front();
    // These copies are working plug-ins, so only their names can keep them off the list.
    fs::copy_file(testPaths::scannerFixturePlain, sandbox.clapFolder() / "Bad\xff\xfeName.clap");
    fs::copy_file(testPaths::scannerFixturePlain, sandbox.clapFolder() / "Crash\xe9.clap");
    fs::create_directories(sandbox.clapFolder() / "Folder\xe9");
    fs::copy_file(testPaths::scannerFixturePlain, sandbox.clapFolder() / "Folder\xe9" / "Inside.clap");
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "CLAP"}, shortDeadline);

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    const auto files = listedFiles(output);
    // Every listed path must exist exactly as written, which rules out names changed by a text
    // conversion.
    for (const auto& file : files)
        EXPECT_TRUE(fs::exists(fs::path(file))) << file;
    EXPECT_EQ(files, std::vector<std::string>{plain.string()}) << "such names are skipped, as the README says";
}

TEST(ScannerHostileFiles, APluginThatEndsTheProcessIsNoSuccess)
{
    ScannerSandbox sandbox;
    // The exit fixture ends the process from inside the plug-in, and a plain plug-in sits beside
    // it.
    const auto quitter = copyFixture(testPaths::scannerFixtureExit, sandbox.clapFolder(), "quitter", 1).front();
    const auto plain = copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1).front();
    const auto output = sandbox.root() / "out.xml";

    const auto ended = sandbox.run({output.string(), "CLAP"}, shortDeadline);

    // An exit in the middle of the scan counts as a failure even without a signal.
    EXPECT_FALSE(ended.endedNormally()) << "exit status " << ended.exitCode;
    // Only the start line is printed: no total, no summary.
    EXPECT_EQ(ended.errorLines(), std::vector<std::string>{"Scanning format: CLAP"});
    // The pedal's last entry names the plug-in that was being examined when the process ended.
    EXPECT_EQ(readPedalEntries(sandbox.pedalFile()).back(), quitter.string());

    // The next run finds it on the pedal, blacklists it instead of loading it, and lists only the
    // plain plug-in.
    const auto next = sandbox.run({output.string(), "CLAP"}, shortDeadline);
    ASSERT_TRUE(next.endedNormally());
    const auto xml = parseScannerXml(readFile(output));
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->blacklisted(), std::vector<std::string>{quitter.string()});
    EXPECT_EQ(listedFiles(output), std::vector<std::string>{plain.string()});
}

// make turns the output path into a node that is no regular file; stillThere checks afterwards
// that it is still that kind of node.
struct OutputNodeCase {
    const char* reason;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> stillThere;
};

void PrintTo(const OutputNodeCase& c, std::ostream* out)
{
    *out << c.reason;
}

class ScannerOutputNode : public testing::TestWithParam<OutputNodeCase> {};

TEST_P(ScannerOutputNode, ANodeThatIsNoFileIsLeftAlone)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 7);
    const auto output = sandbox.root() / "out.xml";
    // The node exists before the run, so the scanner meets it at every write, at five and at the
    // end.
    GetParam().make(output);

    const auto run = sandbox.run({output.string(), "CLAP"}, shortDeadline);

    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.endedNormally());
    EXPECT_EQ(run.errorLines().back(), "Scan complete. Found 7 plugins.");
    // symlink_status looks at the node itself, so a replaced node would show up.
    EXPECT_TRUE(GetParam().stillThere(output));
}

INSTANTIATE_TEST_SUITE_P(
    , ScannerOutputNode,
    testing::Values(OutputNodeCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                                   [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
                    OutputNodeCase{"EmptyFolder", [](const fs::path& p) { fs::create_directory(p); },
                                   [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); }}),
    [](const auto& info) { return std::string(info.param.reason); });

TEST(ScannerHostileFiles, ALinkAsOutputIsReplacedLikeAFileAndItsTargetKept)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);
    const auto target = sandbox.root() / "target.txt";
    writeFile(target, "keep me");
    const auto output = sandbox.root() / "out.xml";
    // The output path is a link to a file with other content.
    fs::create_symlink(target, output);

    ASSERT_TRUE(sandbox.run({output.string(), "CLAP"}, shortDeadline).endedNormally());

    // Afterwards the path is a regular file itself: the link was replaced, not written through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
    EXPECT_EQ(listedFiles(output).size(), 1u);
    // The link's former target keeps its text.
    EXPECT_EQ(readFile(target), "keep me");
}

// What a run leaves in the temporary folder: the pedal file and nothing else, also after
// runs that were killed; folders that are not provably ours stay.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, so the comparison does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ScannerLeftovers, ACrashedClapOnlyRunLeavesOnlyThePedal)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixtureCrash, sandbox.clapFolder(), "crash", 1);

    // The crash fixture brings down a CLAP-only run with SIGSEGV.
    ASSERT_EQ(sandbox.run({(sandbox.root() / "out.xml").string(), "CLAP"}, shortDeadline).signal, SIGSEGV);

    EXPECT_EQ(namesIn(sandbox.tmp()), std::vector<std::string>{"LudwellDeadPedal.txt"});
}

TEST(ScannerLeftovers, TheNextRunClearsWhatACrashedRunOfAllFormatsLeft)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixtureCrash, sandbox.clapFolder(), "crash", 1);
    // A folder the scanner did not make, with content that must survive.
    const auto foreign = sandbox.tmp() / "temp_0badf00d";
    fs::create_directories(foreign / "someone.lv2");
    // A scanner that is still running holds a lock on its folder.
    const auto inUse = sandbox.tmp() / "LudwellPluginScanner-lv2-inuse";
    // Has the scanner's name and content, so only the lock keeps it from being cleared.
    fs::create_directories(inUse / "temp_12345678");
    const int lock = ::open(inUse.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Non-blocking exclusive lock, held through the descriptor until it is closed at the end.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const auto output = sandbox.root() / "out.xml";

    // The first all-format run crashes and leaves what it made; the second run must clear it.
    ASSERT_EQ(sandbox.run({output.string()}, shortDeadline).signal, SIGSEGV);
    ASSERT_TRUE(sandbox.run({output.string()}, shortDeadline).endedNormally());

    // The pedal file, the locked folder and the foreign folder remain, and nothing else.
    EXPECT_EQ(namesIn(sandbox.tmp()),
              (std::vector<std::string>{"LudwellDeadPedal.txt", "LudwellPluginScanner-lv2-inuse", "temp_0badf00d"}))
        << "only what we made and nobody holds is cleared";
    EXPECT_TRUE(fs::is_directory(foreign / "someone.lv2"));
    EXPECT_TRUE(fs::is_directory(inUse / "temp_12345678"));
    ::close(lock);
}
}  // namespace
