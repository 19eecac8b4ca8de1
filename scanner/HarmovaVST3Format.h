// JUCE's VST3 format, still named "VST3", that also searches the folders of VST3_PATH
// (before JUCE's own defaults). Message thread only, like the format it extends.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class HarmovaVST3Format : public juce::VST3PluginFormat
{
public:
    juce::FileSearchPath getDefaultLocationsToSearch() override;
};
