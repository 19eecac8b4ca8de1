// The scanner program: JUCE's application start-up around PluginScannerApp.
#include "app/PluginScanner.h"

START_JUCE_APPLICATION(PluginScannerApp)
