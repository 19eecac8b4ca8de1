// LudwellPluginScanner's application object: the engine starts the program with an
// output file and, optionally, one format name; initialise() runs the whole scan,
// writes the plug-in list as XML while it goes and quits. --help and --version are
// answered on standard output instead (ScannerCommandLine). Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginScannerApp : public juce::JUCEApplication {
public:
    ~PluginScannerApp() override = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;
    void unhandledException(const std::exception*, const juce::String& sourceFile, int lineNumber) override;
};
