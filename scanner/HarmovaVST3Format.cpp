#include "HarmovaVST3Format.h"

#include "PluginPathVariable.h"

juce::FileSearchPath HarmovaVST3Format::getDefaultLocationsToSearch()
{
    return joinSearchPaths (foldersFromPathVariable ("VST3_PATH"),
                            juce::VST3PluginFormat::getDefaultLocationsToSearch());
}
