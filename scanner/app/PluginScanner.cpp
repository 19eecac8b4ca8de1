#include "app/PluginScanner.h"

#include "app/HarmovaPluginFormats.h"
#include "app/ScannerCommandLine.h"
#include "rules/XmlSafeText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {
constexpr auto pedalFileName = "LudwellDeadPedal.txt";

// The formats hand out XML-safe descriptions; only blacklist entries, lines of a pedal
// file, can still hold a character XML cannot carry. Checking them costs as little as
// the blacklist is long, so a write costs us nothing that grows with the plug-in list.
void keepBlacklistXmlSafe(const juce::KnownPluginList& list, juce::XmlElement& xml)
{
    const auto blacklist = list.getBlacklistedFiles();

    if (std::all_of(blacklist.begin(), blacklist.end(), [](const auto& entry) { return isXmlSafe(entry); }))
        return;

    for (auto* entry : xml.getChildWithTagNameIterator("BLACKLISTED"))
        entry->setAttribute("id", withXmlCharsOnly(entry->getStringAttribute("id")));
}

// Deleting first is meant for an earlier list (or a link to one). Whatever else the
// path names (a FIFO, a device, a folder) is left alone, and the write is not made.
bool mayReplace(const juce::File& outputFile)
{
    struct stat info {};
    if (::lstat(outputFile.getFullPathName().toRawUTF8(), &info) != 0)
        return true;  // nothing there, or nothing reachable: the write fails by itself
    return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

// The engine reads this file while the scan runs; every write holds the whole list so far.
void writeOutputFile(const juce::KnownPluginList& list, const juce::File& outputFile)
{
    if (!mayReplace(outputFile))
        return;

    if (auto xml = list.createXml()) {
        keepBlacklistXmlSafe(list, *xml);
        outputFile.deleteFile();
        xml->writeTo(outputFile, {});
    }
}

// scanNextFile answers whether another candidate follows the one it examined, so the
// call that examines the last candidate answers false, as does the one call on a format
// without candidates. Its progress, 1 - left / total, tells the two apart: at most 1
// after a candidate was examined, and past 1 (the division by a total of 0 gives
// infinity) when there was none.
bool examinedACandidate(const juce::PluginDirectoryScanner& scanner)
{
    return scanner.getProgress() <= 1.0f;
}

// Set for as long as the scan runs. A plug-in that calls exit() while being examined
// would otherwise end the scanner with status 0 and no complete list: a failure
// reported as success. The pedal already names that plug-in, as after a crash.
std::atomic<bool> scanRunning{false};
constexpr int statusWhenAPluginEndedTheScan = 3;

void refuseExitDuringScan()
{
    if (scanRunning.load())
        std::_Exit(statusWhenAPluginEndedTheScan);
}
}  // namespace

const juce::String PluginScannerApp::getApplicationName()
{
    return "LudwellPluginScanner";
}
const juce::String PluginScannerApp::getApplicationVersion()
{
    return "1.7.2";
}
bool PluginScannerApp::moreThanOneInstanceAllowed()
{
    return true;
}

void PluginScannerApp::initialise(const juce::String&)
{
    const auto line = ScannerCommandLine::parse(getCommandLineParameterArray());

    if (line.action != ScannerCommandLine::Action::scan) {
        if (line.action == ScannerCommandLine::Action::help)
            std::fputs(ScannerCommandLine::helpText().toRawUTF8(), stdout);
        else if (line.action == ScannerCommandLine::Action::version)
            std::fputs((getApplicationName() + " " + getApplicationVersion() + "\n").toRawUTF8(), stdout);
        else
            std::fputs("Usage: PluginScanner <output-file> [format-name]\n", stderr);
        std::fflush(stdout);
        std::fflush(stderr);
        quit();
        return;
    }

    const auto& outputArgument = line.outputFile;
    const auto& formatFilter = line.formatFilter;

    // Absolute paths stay as they are, "~" is the home folder, anything else is
    // relative to the working directory.
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(outputArgument);

    std::atexit(refuseExitDuringScan);
    std::at_quick_exit(refuseExitDuringScan);
    scanRunning = true;

    // Only the formats the filter selects: an unknown name scans nothing either way.
    juce::AudioPluginFormatManager formatManager;
    addHarmovaPluginFormats(formatManager, formatFilter);
    juce::KnownPluginList pluginList;

    const auto pedalFile = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(pedalFileName);
    // On Linux JUCE takes TMPDIR as it is; were the folder missing, no pedal could be
    // written and a plug-in that crashes the scan would crash every later run too.
    pedalFile.getParentDirectory().createDirectory();
    int counter = 0;

    for (int i = 0; i < formatManager.getNumFormats(); ++i) {
        auto* format = formatManager.getFormat(i);
        const auto name = format->getName();

        if (formatFilter.isNotEmpty() && formatFilter != name)
            continue;

        juce::Logger::writeToLog("Scanning format: " + name);

        juce::PluginDirectoryScanner scanner(pluginList, *format, format->getDefaultLocationsToSearch(), true,
                                             pedalFile, false);
        juce::String nameBeingScanned;

        for (bool candidatesLeft = true; candidatesLeft;) {
            candidatesLeft = scanner.scanNextFile(true, nameBeingScanned);

            if (!examinedACandidate(scanner))
                break;

            ++counter;

            if (counter % 5 == 0)
                writeOutputFile(pluginList, outputFile);
        }

        writeOutputFile(pluginList, outputFile);
        juce::Logger::writeToLog("Format " + name + " done. Total: " + juce::String(counter));
    }

    juce::Logger::writeToLog("Scan complete. Found " + juce::String(counter) + " plugins.");
    scanRunning = false;
    quit();
}

void PluginScannerApp::shutdown()
{}
void PluginScannerApp::anotherInstanceStarted(const juce::String&)
{}
void PluginScannerApp::systemRequestedQuit()
{
    quit();
}
void PluginScannerApp::suspended()
{}
void PluginScannerApp::resumed()
{}
void PluginScannerApp::unhandledException(const std::exception*, const juce::String&, int)
{
    quit();
}
