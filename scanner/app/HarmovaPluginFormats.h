// The formats the scanner offers, in the order it scans them. Message thread only, like
// the formats themselves.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Registers the stock formats (our thin subclasses of JUCE's VST3 and LV2 formats on
// Linux) and then one ClapPluginFormat, in that order. With `onlyFormat` set, only the
// format of exactly that name is registered (none for an unknown name): a scan of one
// format then neither pays for the others' set-up nor leaves their files behind.
void addHarmovaPluginFormats(juce::AudioPluginFormatManager& manager, const juce::String& onlyFormat = {});
