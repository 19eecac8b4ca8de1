// The test a CLAP library file passes before dlopen sees it. The dynamic loader maps a
// library's segments straight from the file, so a file cut short kills the process with
// SIGBUS as soon as a page beyond its end is touched, and opening a FIFO blocks for good.
// Any thread; it reads the file and nothing else.
#pragma once

#include <juce_core/juce_core.h>

// True when the file is a regular file holding a shared library (ELF, ET_DYN) for this
// machine whose header and program headers are complete and each of whose loadable
// segments lies wholly inside the file.
bool isCompleteElfLibrary(const juce::File& file);
