// Real binaries of each stock format: the LV2 plug-ins installed on the system (with a
// metadata-only bundle and a JUCE-built plug-in beside them) and a JUCE-built VST3.
#include "scanner/app/ScannerProcess.h"
#include "scanner/app/ScannerXml.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Splits text into its non-empty lines and keeps them as a multiset, so two outputs match
// regardless of line order but still by how often each line occurs: "a\n\nb\na\n" holds "a" twice
// and "b" once.
std::multiset<std::string> outputLines(const std::string& text)
{
    std::multiset<std::string> lines;
    std::istringstream in(text);

    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);

    return lines;
}

// Linear search by the "file" attribute that returns the first match, or nullptr when none
// matches; the pointer stays valid only while `plugins` lives and is not resized.
const XmlElementRecord* findByFile(const std::vector<XmlElementRecord>& plugins, const std::string& file)
{
    for (const auto& plugin : plugins)
        if (plugin["file"] == file)
            return &plugin;

    return nullptr;
}

#ifdef HARMOVA_HAVE_JUCE_PLUGIN_FIXTURES
TEST(ScannerRealPlugins, Lv2ResultsNameWhatTheLv2ToolsList)
{
    ScannerSandbox sandbox;
    // Two parent_path steps climb from the built library to the folder that holds its bundle,
    // which is the kind of folder an LV2_PATH entry names.
    const auto juceLv2Folder = fs::path(testPaths::scannerFixtureJuceLv2Library).parent_path().parent_path();
    const auto lv2Path = std::string(testPaths::scannerFixtureLv2MetadataDir) + ":" + juceLv2Folder.string();
    sandbox.environment["LV2_PATH"] = lv2Path;
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "LV2"});

    ASSERT_TRUE(run.endedNormally());
    // Exactly three lines are expected on standard error, so any extra line printed by the LV2
    // library raises the count and fails here.
    EXPECT_EQ(run.errorLines().size(), 3u) << "the LV2 library's warnings stay off standard error:\n"
                                           << run.standardError;
    const auto xml = parseScannerXml(readFile(output));
    ASSERT_TRUE(xml);
    const auto plugins = xml->plugins();

    // The LV2 format always adds its default folders after ours.
    auto toolEnvironment = sandbox.environment;
    // The tools get the same folders in the scanner's search order, so lv2ls and the scanner look
    // at the same bundles.
    toolEnvironment["LV2_PATH"] = lv2Path + ":" + sandbox.home().string() + "/.lv2:/usr/lib/lv2:/usr/local/lib/lv2";
    // Plain lv2ls prints URIs and `--names` prints names, one per line; both are compared as
    // multisets because their order need not match the scanner's.
    const auto listedUris = outputLines(commandOutput("lv2ls", toolEnvironment));
    const auto listedNames = outputLines(commandOutput("lv2ls --names", toolEnvironment));
    ASSERT_FALSE(listedUris.empty()) << "lv2ls (lilv-utils) missing?";

    // Multisets keep duplicates, so a plug-in reported twice by the scanner but once by lv2ls
    // still shows up as a mismatch.
    std::multiset<std::string> uris, names;
    for (const auto& plugin : plugins) {
        EXPECT_EQ(plugin["format"], "LV2");
        uris.insert(plugin["file"]);
        names.insert(plugin["name"]);
    }

    // For LV2 the "file" attribute carries the plug-in URI, which is why it is compared with the
    // URIs lv2ls prints.
    EXPECT_EQ(uris, listedUris);
    EXPECT_EQ(names, listedNames) << "names arrive decoded as UTF-8";

    // True when any URI starts with `prefix`; rfind from position 0 can only match at the start.
    const auto fromPackage = [&](const std::string& prefix) {
        return std::any_of(uris.begin(), uris.end(), [&](const auto& uri) { return uri.rfind(prefix, 0) == 0; });
    };
    // These two checks need those LV2 packages installed on the system, not just the fixtures.
    EXPECT_TRUE(fromPackage("http://plugin.org.uk/swh-plugins/")) << "swh-lv2";
    EXPECT_TRUE(fromPackage("http://drobilla.net/plugins/mda/")) << "mda-lv2";

    // The metadata-only bundle gives non-ASCII URI, name and manufacturer, which must come through
    // unchanged.
    const auto* odd = findByFile(plugins, "http://ludwell.example/tests/odd-name/ø");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ((*odd)["name"], "μ-Law Größe 日本");
    EXPECT_EQ((*odd)["manufacturer"], "Ørvane Søn");

    // Found through the second LV2_PATH entry; its channel counts come from the built plug-in
    // itself.
    const auto* juce = findByFile(plugins, "http://ludwell.example/tests/fixture-gain");
    ASSERT_NE(juce, nullptr);
    EXPECT_EQ((*juce)["name"], "Ludwell Fixture Gain");
    EXPECT_EQ((*juce)["numInputs"], "2");
    EXPECT_EQ((*juce)["numOutputs"], "2");
}
#endif

#ifdef HARMOVA_HAVE_JUCE_PLUGIN_FIXTURES
// VST3_PATH is split like CLAP_PATH: empty pieces dropped, relative ones taken against
// the working folder, all before the default folders.
TEST(ScannerRealPlugins, Vst3FromEveryFolderOfVst3Path)
{
    ScannerSandbox sandbox;
    // Three parent_path steps climb from the library inside the bundle to the .vst3 bundle folder
    // itself.
    const auto bundle = fs::path(testPaths::scannerFixtureJuceVst3Library).parent_path().parent_path().parent_path();
    fs::create_directories(sandbox.root() / "relative-vst3");
    // The link makes the relative entry "relative-vst3" hold the bundle; it only resolves because
    // run() starts the scanner in the sandbox root.
    fs::create_directory_symlink(bundle, sandbox.root() / "relative-vst3" / bundle.filename());
    // An empty bundle is still a candidate, so the total below is 2 while only one plug-in is
    // listed.
    fs::create_directories(sandbox.vst3Folder() / "nothing-inside.vst3");
    // Leading, doubled and trailing colons give empty pieces that must be dropped, leaving the
    // relative folder first and the sandbox VST3 folder second.
    sandbox.environment["VST3_PATH"] = "::relative-vst3::" + sandbox.vst3Folder().string() + ":";
    const auto output = sandbox.root() / "out.xml";

    const auto run = sandbox.run({output.string(), "VST3"});

    ASSERT_TRUE(run.endedNormally()) << run.standardError;
    EXPECT_EQ(formatTotals(run), (std::vector<std::pair<std::string, int>>{{"VST3", 2}})) << "two candidates";
    const auto xml = parseScannerXml(readFile(output));
    ASSERT_TRUE(xml);
    ASSERT_EQ(xml->plugins().size(), 1u);
    const auto plugin = xml->plugins().front();
    EXPECT_EQ(plugin["name"], "Ludwell Fixture Gain");
    EXPECT_EQ(plugin["format"], "VST3");
    EXPECT_EQ(plugin["manufacturer"], "Ludwell Tests");
    EXPECT_EQ(plugin["numInputs"], "2");
    EXPECT_EQ(plugin["numOutputs"], "2");
    // The path reported is the one reached through the relative entry joined to the root, that is
    // the link, not the folder it points to.
    EXPECT_EQ(plugin["file"], (sandbox.root() / "relative-vst3" / bundle.filename()).string());
}
#endif
}  // namespace
