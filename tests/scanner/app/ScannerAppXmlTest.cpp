// The output file is well-formed UTF-8 XML whatever the plug-ins call themselves.
#include "scanner/app/ScannerProcess.h"
#include "scanner/app/ScannerXml.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ScannerXml, OddNamesSurviveAsWellFormedUtf8)
{
    ScannerSandbox sandbox;
    // The folder name mixes non-ASCII characters with "&", "<" and ">", so the plug-in's path
    // needs escaping in the "file" attribute.
    const auto folder = sandbox.clapFolder() / "Ünï & <📁>";
    fs::create_directories(folder);
    const auto bundle = copyFixture(testPaths::scannerFixtureOddNames, folder, "odd", 1).front();
    const auto output = sandbox.root() / "out.xml";

    ASSERT_TRUE(sandbox.run({output.string(), "CLAP"}).endedNormally());

    const auto text = readFile(output);
    // rfind from position 0 only matches at the start, so this requires that exact declaration,
    // ended by CRLF, to open the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    std::string error;
    // expat rejects any ill-formed byte or unescaped character, so a successful parse shows every
    // odd name was escaped or replaced.
    const auto xml = parseScannerXml(text, &error);
    ASSERT_TRUE(xml) << error << "\n" << text;
    ASSERT_EQ(xml->plugins().size(), 1u);
    const auto plugin = xml->plugins().front();

    EXPECT_EQ(plugin["name"], "Ünïcödé <Gain> & \"Friends\" 'μ' 日本 🎛");
    // A control character cannot appear in XML 1.0 in any form: it becomes U+FFFD.
    EXPECT_EQ(plugin["manufacturer"], "Ørvane & Søn <Tests>\xEF\xBF\xBD\tLtd");
    EXPECT_EQ(plugin["version"], "1.0 \"beta\" & <rc>");
    // The path is compared byte for byte, so the folder's escaped characters must decode back
    // exactly.
    EXPECT_EQ(plugin["file"], bundle.string());
    EXPECT_EQ(plugin["category"], "Effect");
}

TEST(ScannerXml, APedalLineXmlCannotCarryStillGivesAWellFormedList)
{
    ScannerSandbox sandbox;
    copyFixture(testPaths::scannerFixturePlain, sandbox.clapFolder(), "plain", 1);
    // Left by someone else: UTF-16LE with a byte-order mark, one entry a line.
    std::string pedal = "\xFF\xFE";
    // Each ASCII character followed by a zero byte is its UTF-16LE code unit; the entry holds a
    // control character and ends with CRLF.
    for (const char c : std::string("/elsewhere/Bell\a.clap\r\n"))
        pedal += std::string{c, '\0'};
    writeFile(sandbox.pedalFile(), pedal);
    const auto output = sandbox.root() / "out.xml";

    ASSERT_TRUE(sandbox.run({output.string(), "CLAP"}).endedNormally());

    std::string error;
    const auto xml = parseScannerXml(readFile(output), &error);
    ASSERT_TRUE(xml) << error;
    // The CRLF is gone and the control character arrives replaced, so the blacklist entry still
    // parses.
    EXPECT_EQ(xml->blacklisted(), std::vector<std::string>{"/elsewhere/Bell\xEF\xBF\xBD.clap"});
    EXPECT_EQ(xml->plugins().size(), 1u);
}
