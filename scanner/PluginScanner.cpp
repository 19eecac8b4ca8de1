#include "PluginScanner.h"

#include "ClapPluginFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>

namespace
{
constexpr auto pedalFileName = "LudwellDeadPedal.txt";

// Characters XML 1.0 cannot carry at all, not even as a character reference.
// JUCE's writer turns them into "&#1;"-style references, which every parser rejects,
// so a plug-in with a control character in its name would spoil the whole list.
bool isXmlChar (juce::juce_wchar c)
{
    return c == 0x9 || c == 0xA || c == 0xD
        || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

juce::String withXmlCharsOnly (const juce::String& text)
{
    bool clean = true;

    for (auto p = text.getCharPointer(); clean && ! p.isEmpty();)
        clean = isXmlChar (p.getAndAdvance());

    if (clean)
        return text;

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += juce::String::charToString (isXmlChar (c) ? c : (juce::juce_wchar) 0xFFFD);
    }

    return result;
}

void keepXmlCharsOnly (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto value = element.getAttributeValue (i);
        const auto safe = withXmlCharsOnly (value);

        if (safe != value)
            element.setAttribute (element.getAttributeName (i), safe);
    }

    for (auto* child : element.getChildIterator())
        keepXmlCharsOnly (*child);
}

// The engine reads this file while the scan runs; every write holds the whole list so far.
void writeOutputFile (const juce::KnownPluginList& list, const juce::File& outputFile)
{
    if (auto xml = list.createXml())
    {
        keepXmlCharsOnly (*xml);
        outputFile.deleteFile();
        xml->writeTo (outputFile, {});
    }
}
} // namespace

const juce::String PluginScannerApp::getApplicationName()    { return "LudwellPluginScanner"; }
const juce::String PluginScannerApp::getApplicationVersion() { return "1.7.2"; }
bool PluginScannerApp::moreThanOneInstanceAllowed()          { return true; }

void PluginScannerApp::initialise (const juce::String&)
{
    const auto args = getCommandLineParameterArray();
    const auto outputArgument = args.isEmpty() ? juce::String() : args[0];
    const auto formatFilter = args.size() > 1 ? args[1] : juce::String();

    if (outputArgument.isEmpty())
    {
        std::fputs ("Usage: PluginScanner <output-file> [format-name]\n", stderr);
        std::fflush (stderr);
        quit();
        return;
    }

    // Absolute paths stay as they are, "~" is the home folder, anything else is
    // relative to the working directory.
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (outputArgument);

    juce::AudioPluginFormatManager formatManager;
    addHarmovaPluginFormats (formatManager);
    juce::KnownPluginList pluginList;

    const auto pedalFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (pedalFileName);
    // On Linux JUCE takes TMPDIR as it is; were the folder missing, no pedal could be
    // written and a plug-in that crashes the scan would crash every later run too.
    pedalFile.getParentDirectory().createDirectory();
    int counter = 0;

    for (int i = 0; i < formatManager.getNumFormats(); ++i)
    {
        auto* format = formatManager.getFormat (i);
        const auto name = format->getName();

        if (formatFilter.isNotEmpty() && formatFilter != name)
            continue;

        juce::Logger::writeToLog ("Scanning format: " + name);

        juce::PluginDirectoryScanner scanner (pluginList, *format, format->getDefaultLocationsToSearch(),
                                              true, pedalFile, false);
        juce::String nameBeingScanned;

        while (scanner.scanNextFile (true, nameBeingScanned))
        {
            ++counter;

            if (counter % 5 == 0)
                writeOutputFile (pluginList, outputFile);
        }

        writeOutputFile (pluginList, outputFile);
        juce::Logger::writeToLog ("Format " + name + " done. Total: " + juce::String (counter));
    }

    juce::Logger::writeToLog ("Scan complete. Found " + juce::String (counter) + " plugins.");
    quit();
}

void PluginScannerApp::shutdown() {}
void PluginScannerApp::anotherInstanceStarted (const juce::String&) {}
void PluginScannerApp::systemRequestedQuit() { quit(); }
void PluginScannerApp::suspended() {}
void PluginScannerApp::resumed() {}
void PluginScannerApp::unhandledException (const std::exception*, const juce::String&, int) { quit(); }

START_JUCE_APPLICATION (PluginScannerApp)
