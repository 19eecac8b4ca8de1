// Text that XML 1.0 can carry. JUCE's writer turns a character XML cannot hold at all
// (most control characters) into a "&#1;"-style reference that every parser rejects, so
// one plug-in with such a character in its name would spoil the whole list. Any thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// True for the characters an XML 1.0 document may contain in any form.
bool isXmlChar(juce::juce_wchar c);

// True when every character of the text is one XML can carry.
bool isXmlSafe(const juce::String& text);

// The text with every character XML cannot carry replaced by U+FFFD; the same text
// (no copy) when there is none.
juce::String withXmlCharsOnly(const juce::String& text);

// Makes the text fields of a description that end up in the list XML-safe; done once
// per description when a format describes a plug-in, not again at every write.
void keepXmlCharsOnly(juce::PluginDescription& description);
