// Folder lists taken from environment variables such as VST3_PATH and LV2_PATH, split
// the way CLAP_PATH is: at every ":", empty pieces dropped, order kept. Any thread.
#pragma once

#include <juce_core/juce_core.h>

// The folders named by the variable `name` (none when it is unset or empty). A piece
// that is not absolute follows juce::File's rules: a leading "~" is the home folder,
// anything else is taken against the working directory.
juce::FileSearchPath foldersFromPathVariable(const char* name);

// `first`, then every folder of `then`, in order; duplicates stay (the directory
// scanner drops redundant folders itself).
juce::FileSearchPath joinSearchPaths(const juce::FileSearchPath& first, const juce::FileSearchPath& then);
