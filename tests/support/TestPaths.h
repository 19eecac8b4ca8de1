// Where the build put the programs, plug-ins and files that tests and
// benchmarks run. Each program defines the ones it names in a small file the
// build writes (harmova_test_paths in cmake/HarmovaTesting.cmake): only that
// file holds absolute paths, so the rest of the code compiles alike in every
// checkout and the compiler cache serves a fresh clone.
#pragma once

namespace testPaths {

// Programs
extern const char* const uiProgram;          // HarmovaUI
extern const char* const fakeEngineProgram;  // fake-engine
extern const char* const floorProgram;       // floor-client, the bare reads at the client's rates
extern const char* const scannerProgram;     // LudwellPluginScanner
extern const char* const vmicRingWriter;     // the engine's side of the ring, as a process
extern const char* const vmicHostProgram;    // LudwellVirtualMicHost
extern const char* const vmicFloorSource;    // a minimal PipeWire source, the control and the floor
extern const char* const vmicCoreError;      // has PipeWire send a client a core error
extern const char* const withXvfbScript;     // tests/live/with-xvfb
extern const char* const atspiReader;        // tests/live/read-atspi-tree.py
extern const char* const desktopEntry;       // packaging/com.orvane.harmova.desktop

// Plug-ins, bundles and data folders
extern const char* const clapFixtureDir;
extern const char* const clapGainBundle;
extern const char* const scannerFixturePlain;
extern const char* const scannerFixtureCrash;
extern const char* const scannerFixtureOddNames;
extern const char* const scannerFixtureExit;
extern const char* const scannerFixtureLv2MetadataDir;
extern const char* const scannerFixtureJuceVst3Library;
extern const char* const scannerFixtureJuceLv2Library;
extern const char* const vmicBundleDir;
extern const char* const vmicRefusingDriver;  // a driver library whose factory refuses every type
extern const char* const demoAppsDir;  // docs/demo-apps
extern const char* const fontDir;      // the panel's font files

}  // namespace testPaths
