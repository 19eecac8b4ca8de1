// The walk that finds CLAP candidates below a list of folders. It follows symbolic links
// but walks each real folder once (so link cycles end), takes only regular files and
// folders named "*.clap" (so nothing blocks on a FIFO or a device), lists each of them
// once, and skips names the pedal or the list cannot carry (see CandidatePath.h) together
// with everything below them. Any thread; it touches nothing but the file system.
#pragma once

#include <juce_core/juce_core.h>

// Full paths of the candidates, the folders in the order given and each folder's entries
// in the order the file system lists them, a folder before what it holds. Folders that
// do not exist are skipped; `recursive` false looks at the folders' own entries only.
juce::StringArray findClapCandidates(const juce::FileSearchPath& folders, bool recursive);
