/*
 * Extends JUCE's VST3 format in three places: the search locations put the folders of VST3_PATH
 * ahead of JUCE's defaults, descriptions found in a file are scrubbed of characters XML cannot
 * carry, and candidate paths from JUCE's search are kept only when usable and existing.
 */
#include "HarmovaVST3Format.h"

#include "CandidatePath.h"
#include "PluginPathVariable.h"
#include "XmlSafeText.h"

juce::FileSearchPath HarmovaVST3Format::getDefaultLocationsToSearch()
{
    return joinSearchPaths (foldersFromPathVariable ("VST3_PATH"),
                            juce::VST3PluginFormat::getDefaultLocationsToSearch());
}

void HarmovaVST3Format::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                             const juce::String& fileOrIdentifier)
{
    // Only the descriptions this call appends are scrubbed; entries already in `results` are left
    // as they were.
    const auto firstNew = results.size();
    juce::VST3PluginFormat::findAllTypesForFile (results, fileOrIdentifier);

    for (int i = firstNew; i < results.size(); ++i)
        keepXmlCharsOnly (*results.getUnchecked (i));
}

juce::StringArray HarmovaVST3Format::searchPathsForPlugins (const juce::FileSearchPath& directoriesToSearch,
                                                            bool recursive,
                                                            bool allowAsync)
{
    // JUCE reads a name that is not UTF-8 as something else, which names no file.
    juce::StringArray candidates;

    // A path must pass isUsableCandidatePath and still exist on disk to be kept.
    for (const auto& path : juce::VST3PluginFormat::searchPathsForPlugins (directoriesToSearch, recursive, allowAsync))
        if (isUsableCandidatePath (path) && juce::File (path).exists())
            candidates.add (path);

    return candidates;
}
