#include "clap/ClapModule.h"

#include "rules/ElfLibraryCheck.h"

#include <dlfcn.h>

#include <map>

juce::File chooseClapLibraryFile(const juce::File& bundle)
{
    const auto macOSFolder = bundle.getChildFile("Contents").getChildFile("MacOS");

    const auto named = macOSFolder.getChildFile(bundle.getFileNameWithoutExtension());
    if (named.existsAsFile())
        return named;

    if (macOSFolder.isDirectory()) {
        for (const auto& entry : juce::RangedDirectoryIterator(macOSFolder, false, "*", juce::File::findFiles,
                                                               juce::File::FollowSymlinks::yes))
            return entry.getFile();
    }

    // On Linux a .clap is normally the shared library itself.
    return bundle;
}

std::shared_ptr<ClapModule> ClapModule::load(const juce::String& path)
{
    static std::map<juce::String, std::weak_ptr<ClapModule>> cache;

    auto& cached = cache[path];
    if (auto live = cached.lock())
        return live;

    // Owned at once, so that every failure below unwinds through the destructor.
    std::shared_ptr<ClapModule> module(new ClapModule());

    // A library dlopen would map past its end (or a FIFO it would block on) cannot be opened.
    const auto library = chooseClapLibraryFile(juce::File(path));
    if (!isCompleteElfLibrary(library))
        return nullptr;

    module->handle = dlopen(library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);
    if (module->handle == nullptr)
        return nullptr;

    module->entry = static_cast<const clap_plugin_entry_t*>(dlsym(module->handle, "clap_entry"));
    if (module->entry == nullptr || !clap_version_is_compatible(module->entry->clap_version))
        return nullptr;

    // The entry gets the bundle's path, not the library's inside it.
    if (module->entry->init == nullptr || !module->entry->init(path.toRawUTF8()))
        return nullptr;
    module->initialised = true;

    if (module->entry->get_factory != nullptr)
        module->pluginFactory =
            static_cast<const clap_plugin_factory_t*>(module->entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (module->pluginFactory == nullptr || module->pluginFactory->get_plugin_count == nullptr ||
        module->pluginFactory->get_plugin_descriptor == nullptr || module->pluginFactory->create_plugin == nullptr)
        return nullptr;

    cached = module;
    return module;
}

ClapModule::~ClapModule()
{
    // deinit must run while the library's code is still mapped.
    if (entry != nullptr && initialised && entry->deinit != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose(handle);
}
