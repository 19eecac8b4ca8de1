/*
 * Turns the argument list into one action. The first --help or --version seen wins at once,
 * whatever came before it. Otherwise a scan needs no unknown option and a non-empty first
 * positional argument. Every other case keeps the default usage action.
 */
#include "app/ScannerCommandLine.h"

ScannerCommandLine ScannerCommandLine::parse(const juce::StringArray& arguments)
{
    ScannerCommandLine line;
    juce::StringArray positional;
    bool unknownOption = false;
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        // A lone "-" is a name like any other.
        if (optionsEnded || !argument.startsWith("-") || argument == "-") {
            positional.add(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            line.action = Action::help;
            return line;
        } else if (argument == "--version" || argument == "-v") {
            line.action = Action::version;
            return line;
        } else {
            // An unknown option does not end the loop, so a later --help still wins. For example,
            // "-x --help" gives help, while "-x out.xml" gives usage.
            unknownOption = true;
        }
    }
    // A third and further arguments are not read.
    if (unknownOption || positional.isEmpty() || positional[0].isEmpty())
        return line;
    line.action = Action::scan;
    line.outputFile = positional[0];
    // For example, {"--", "-out.xml", "VST3"} gives a scan with outputFile "-out.xml" and
    // formatFilter "VST3", because "--" turned the dash name into a positional argument.
    line.formatFilter = positional.size() > 1 ? positional[1] : juce::String();
    return line;
}

juce::String ScannerCommandLine::helpText()
{
    return "Usage: LudwellPluginScanner [options] <output-file> [format-name]\n"
           "Finds the installed audio plug-ins and writes their list to <output-file> as XML,\n"
           "rewriting it as the scan goes; progress goes to standard error. <format-name>\n"
           "scans one format only: VST3, LV2 or CLAP (exactly so written).\n"
           "\n"
           "Options:\n"
           "  -h, --help     Show this help and exit.\n"
           "  -v, --version  Show the version and exit.\n"
           "  --             End of the options: what follows is the output file and the\n"
           "                 format name, even when it begins with \"-\".\n";
}
