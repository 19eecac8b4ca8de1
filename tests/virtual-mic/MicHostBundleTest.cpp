// The host given a bundle it cannot use: one message naming the file and what
// was wrong with it, and a non-zero exit, before it ever looks for PipeWire.

#include "fixtures/virtual-mic/ChildProcess.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A session of this test's own, so the one-host-per-session lock of hosts that
// other tests on the machine run never answers for these.
const bool gOwnSession = [] {
    char pattern[] = "/tmp/vmic-session-XXXXXX";
    return mkdtemp(pattern) != nullptr && setenv("XDG_RUNTIME_DIR", pattern, 1) == 0;
}();

struct BrokenBundle {
    const char* name;
    // Makes the bundle in `dir` from the built one's Info.plist text.
    void (*make)(const fs::path& dir, const std::string& plist);
    const char* file;  // the file the message names, under the bundle folder ("" for the folder)
    const char* reason;  // a part of the message
};

void writePlist(const fs::path& dir, const std::string& text)
{
    fs::create_directories(dir / "Contents" / "MacOS");
    std::ofstream(dir / "Contents" / "Info.plist") << text;
}

void linkLibrary(const fs::path& dir, const char* library)
{
    fs::create_symlink(library, dir / "Contents" / "MacOS" / "LudwellVirtualMic");
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    return std::regex_replace(text, std::regex(from), to);
}

const BrokenBundle kBrokenBundles[] = {
    {"NoBundleFolder", [](const fs::path&, const std::string&) {}, "", "no such bundle folder"},
    {"NoInfoPlist", [](const fs::path& dir, const std::string&) { fs::create_directories(dir / "Contents"); },
     "Contents/Info.plist", "missing or not a property list"},
    {"NoFactoryForThePlugInType",
     [](const fs::path& dir, const std::string& plist) {
         writePlist(dir,
                    replaced(plist, "<key>443ABAB8-E7B3-491A-B985-BEB9187030DB</key>",
                             "<key>00000000-0000-0000-0000-000000000000</key>"));
     },
     "Contents/Info.plist", "registers no factory for the audio-server plug-in type"},
    {"FactoryFunctionNotExported",
     [](const fs::path& dir, const std::string& plist) {
         writePlist(dir,
                    replaced(plist, "<string>LudwellVirtualMicFactory</string>", "<string>SomeOtherFactory</string>"));
         linkLibrary(dir, (std::string(testPaths::vmicBundleDir) + "/Contents/MacOS/LudwellVirtualMic").c_str());
     },
     "Contents/MacOS/LudwellVirtualMic", "exports no factory function SomeOtherFactory"},
    {"NoLibrary", [](const fs::path& dir, const std::string& plist) { writePlist(dir, plist); },
     "Contents/MacOS/LudwellVirtualMic", "cannot be loaded"},
    {"FactoryRefusesTheType",
     [](const fs::path& dir, const std::string& plist) {
         writePlist(dir, plist);
         linkLibrary(dir, testPaths::vmicRefusingDriver);
     },
     "Contents/MacOS/LudwellVirtualMic", "refused the audio-server plug-in type"},
};

class HostRefusesBundle : public ::testing::TestWithParam<BrokenBundle> {};

TEST_P(HostRefusesBundle, WithOneMessageNamingTheFileAndAFailureStatus)
{
    const BrokenBundle& c = GetParam();
    char pattern[] = "/tmp/vmic-bundle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path bundle = folder / "LudwellVirtualMic.driver";
    c.make(bundle, readWholeFile(std::string(testPaths::vmicBundleDir) + "/Contents/Info.plist"));

    const std::string errors = (folder / "stderr").string();
    std::optional<int> status;
    {
        ChildProcess host({testPaths::vmicHostProgram, "--bundle", bundle.string()}, std::string(), errors);
        status = host.wait(10s);
    }
    const std::string message = readWholeFile(errors);
    fs::remove_all(folder);

    ASSERT_TRUE(status.has_value()) << "the host kept running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    const std::string file = (*c.file == '\0' ? bundle : bundle / c.file).string();
    EXPECT_NE(message.find(file + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    size_t lines = 0;
    for (size_t at = message.find("[LudwellVirtualMicHost]"); at != std::string::npos;
         at = message.find("[LudwellVirtualMicHost]", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << message;
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostRefusesBundle, ::testing::ValuesIn(kBrokenBundles),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the host looks for the bundle: --bundle, else the environment, else the
// installed place beside its own program file. Each points at a folder that is
// not there, so the message names the one it chose.
struct BundleChoice {
    const char* name;
    bool argument;
    bool environment;
    const char* chosen;  // "argument", "environment" or "installed"
};

class HostLooksForTheBundle : public ::testing::TestWithParam<BundleChoice> {};

TEST_P(HostLooksForTheBundle, InTheFirstPlaceGiven)
{
    const BundleChoice& c = GetParam();
    std::vector<std::string> command{"env", "-u", "LUDWELL_VIRTUAL_MIC_BUNDLE"};
    if (c.environment)
        command.push_back("LUDWELL_VIRTUAL_MIC_BUNDLE=/nonexistent/from-environment");
    command.push_back(testPaths::vmicHostProgram);
    if (c.argument) {
        command.push_back("--bundle");
        command.push_back("/nonexistent/from-argument");
    }
    char pattern[] = "/tmp/vmic-choice-XXXXXX";
    ASSERT_GE(mkstemp(pattern), 0);
    {
        ChildProcess host(command, std::string(), pattern);
        ASSERT_TRUE(host.wait(10s).has_value());
    }
    const std::string message = readWholeFile(pattern);
    unlink(pattern);

    std::string expected;
    if (std::string(c.chosen) == "argument") {
        expected = "/nonexistent/from-argument: ";
    } else if (std::string(c.chosen) == "environment") {
        expected = "/nonexistent/from-environment: ";
    } else {
        // The build tree has no installed bundle: the host names the place it
        // would be, relative to its own folder.
        expected = fs::path(testPaths::vmicHostProgram).parent_path().string() + "/";
        EXPECT_NE(message.find("harmova/LudwellVirtualMic.driver: no such bundle folder"), std::string::npos)
            << message;
    }
    EXPECT_NE(message.find(expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Places, HostLooksForTheBundle,
                         ::testing::Values(BundleChoice{"ArgumentBeforeEnvironment", true, true, "argument"},
                                           BundleChoice{"EnvironmentBeforeInstalled", false, true, "environment"},
                                           BundleChoice{"InstalledBesideTheProgram", false, false, "installed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostCommandLine, UnknownArgumentIsAUsageError)
{
    const auto r = runCommand({testPaths::vmicHostProgram, "--bundel", "x"});
    EXPECT_EQ(r.exitStatus, 2);
}

TEST(HostCommandLine, HelpPrintsTheUsageAndEnds)
{
    ASSERT_TRUE(gOwnSession);
    char out[] = "/tmp/vmic-help-XXXXXX";
    char err[] = "/tmp/vmic-help-XXXXXX";
    ASSERT_GE(mkstemp(out), 0);
    ASSERT_GE(mkstemp(err), 0);
    std::optional<int> status;
    {
        ChildProcess host({testPaths::vmicHostProgram, "--help"}, out, err);
        status = host.wait(10s);
    }
    const std::string usage = readWholeFile(out);
    const std::string errors = readWholeFile(err);
    unlink(out);
    unlink(err);
    ASSERT_TRUE(status.has_value()) << "still running";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(usage.rfind("usage: LudwellVirtualMicHost [--bundle PATH]\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("--help"), std::string::npos) << usage;
    // Before any bundle is loaded: none of the driver's lines come.
    EXPECT_EQ(errors, "");
}

}  // namespace
