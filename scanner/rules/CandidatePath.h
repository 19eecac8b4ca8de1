// Which paths may become scan candidates. The dead-man's pedal keeps one entry a line and
// the list names every plug-in by its path as XML text, so a path that either of them
// cannot carry faithfully is never examined: a crash in it could not be caught, and the
// list would name a file that does not exist. Any thread.
#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// True for a path, given as the file system's bytes, that is valid UTF-8 (no overlong
// forms, no surrogates), holds no line feed or carriage return and only characters XML
// can carry.
bool isUsableCandidatePath(std::string_view bytes);

// The same test for a path a format already holds as text.
bool isUsableCandidatePath(const juce::String& path);
