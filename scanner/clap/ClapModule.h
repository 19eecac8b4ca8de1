// One loaded CLAP library: its dlopen handle, its clap_entry and its plug-in factory.
// Shared by whoever uses the bundle at the same time; the last holder's release runs
// deinit and then dlclose. Main (message) thread only: the cache is not locked.
#pragma once

#include "clap/abi/clap.h"

#include <juce_core/juce_core.h>

#include <memory>

class ClapModule {
public:
    // The module of the bundle at path (exact string, not normalised), loading it
    // when nothing holds it yet; null when it cannot be loaded. Failures are not
    // remembered: the next call tries again.
    static std::shared_ptr<ClapModule> load(const juce::String& path);

    ~ClapModule();

    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    // The plug-in factory; never null for a module that load() handed out.
    const clap_plugin_factory_t& factory() const { return *pluginFactory; }

    // The entry's init succeeded, so its deinit runs when the module goes.
    bool isInitialised() const { return initialised; }

private:
    ClapModule() = default;

    const clap_plugin_factory_t* pluginFactory = nullptr;
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    bool initialised = false;
};

// The file inside a bundle that holds the library: Contents/MacOS/<bundle name>, else
// the first file in Contents/MacOS, else the bundle path itself (a plain .clap library).
juce::File chooseClapLibraryFile(const juce::File& bundle);
