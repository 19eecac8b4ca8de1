// JUCE's VST3 format, still named "VST3", that also searches the folders of VST3_PATH
// (before JUCE's own defaults), offers as candidates only paths that exist and that the
// pedal and the list can carry (see CandidatePath.h), opens no bundle whose library is
// not a complete shared library (see ElfLibraryCheck.h), and keeps its descriptions
// XML-safe. Message thread only, like the format it extends.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HarmovaVST3Format : public juce::VST3PluginFormat {
public:
    juce::FileSearchPath getDefaultLocationsToSearch() override;
    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                            bool allowPluginsWhichRequireAsynchronousInstantiation = false) override;
};
