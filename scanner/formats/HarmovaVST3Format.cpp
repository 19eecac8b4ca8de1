#include "formats/HarmovaVST3Format.h"

#include "formats/PluginPathVariable.h"
#include "rules/CandidatePath.h"
#include "rules/ElfLibraryCheck.h"
#include "rules/XmlSafeText.h"

#include <sys/utsname.h>

namespace {
// The library JUCE's VST3 host opens for a bundle on Linux:
// <bundle>/Contents/<machine>-linux/<bundle name>.so.
juce::File bundleLibrary(const juce::String& bundlePath)
{
    struct utsname machine {};
    const auto machineName = ::uname(&machine) == 0 ? juce::String(machine.machine) : juce::String();
    const juce::File bundle(bundlePath);
    return bundle.getChildFile("Contents")
        .getChildFile(machineName + "-linux")
        .getChildFile(bundle.getFileNameWithoutExtension() + ".so");
}
}  // namespace

juce::FileSearchPath HarmovaVST3Format::getDefaultLocationsToSearch()
{
    return joinSearchPaths(foldersFromPathVariable("VST3_PATH"), juce::VST3PluginFormat::getDefaultLocationsToSearch());
}

void HarmovaVST3Format::findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                                            const juce::String& fileOrIdentifier)
{
    // A library cut short would kill the scan inside dlopen (SIGBUS); one that is missing
    // gives nothing either way.
    if (!isCompleteElfLibrary(bundleLibrary(fileOrIdentifier)))
        return;

    const auto firstNew = results.size();
    juce::VST3PluginFormat::findAllTypesForFile(results, fileOrIdentifier);

    for (int i = firstNew; i < results.size(); ++i)
        keepXmlCharsOnly(*results.getUnchecked(i));
}

juce::StringArray HarmovaVST3Format::searchPathsForPlugins(const juce::FileSearchPath& directoriesToSearch,
                                                           bool recursive, bool allowAsync)
{
    // JUCE reads a name that is not UTF-8 as something else, which names no file.
    juce::StringArray candidates;

    for (const auto& path : juce::VST3PluginFormat::searchPathsForPlugins(directoriesToSearch, recursive, allowAsync))
        if (isUsableCandidatePath(path) && juce::File(path).exists())
            candidates.add(path);

    return candidates;
}
