// LudwellPluginScanner's command line: "[options] <output-file> [format-name]".
// --help (-h) and --version (-v) are answered on standard output and end the
// program; "--" ends the options, so an output file may begin with a dash;
// any other argument that begins with one is an option we do not know, and
// the program writes its usage line instead of taking it for a file. Pure.
#pragma once

#include <juce_core/juce_core.h>

struct ScannerCommandLine {
    enum class Action { scan, help, version, usage };

    Action action = Action::usage;
    juce::String outputFile;  // as given, for Action::scan
    juce::String formatFilter;  // empty: every format

    static ScannerCommandLine parse(const juce::StringArray& arguments);

    // What --help prints, usage line first.
    static juce::String helpText();
};
