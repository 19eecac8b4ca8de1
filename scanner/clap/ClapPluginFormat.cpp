/*
 * Describes and creates CLAP plug-ins through ClapModule. findAllTypesForFile loads the bundle's
 * module and walks its factory's descriptors, filling one PluginDescription per usable descriptor,
 * with uniqueId set to the hash of the descriptor's id. createPluginInstance loads the module
 * again; the cache returns the live one if it is still held. It then finds the descriptor whose id
 * hash equals the description's uniqueId and hands the created plug-in to a ClapPluginInstance.
 * Search folders come from CLAP_PATH followed by two fixed folders, and findClapCandidates does
 * the folder walk.
 */
#include "clap/ClapPluginFormat.h"

#include "clap/ClapBundleSearch.h"
#include "clap/ClapModule.h"
#include "clap/ClapPluginInstance.h"
#include "rules/XmlSafeText.h"

#include <cstring>
#include <sys/stat.h>

namespace {
// More plug-ins than any real bundle holds: a factory claiming more is read only this
// far, so that a broken count cannot make a scan run for hours or exhaust memory.
constexpr uint32_t maxPluginsPerFactory = 4096;

// For example, a factory reporting 10000 plug-ins is read as 4096, and one reporting 3 is read as
// 3.
uint32_t pluginCount(const clap_plugin_factory_t& factory)
{
    return juce::jmin(factory.get_plugin_count(&factory), maxPluginsPerFactory);
}

juce::String utf8OrEmpty(const char* text)
{
    return text != nullptr ? juce::String::fromUTF8(text) : juce::String();
}

bool hasInstrumentFeature(const clap_plugin_descriptor_t& descriptor)
{
    if (descriptor.features == nullptr)
        return false;
    // features is a list of strings ended by a null entry; only an exact match with the instrument
    // feature counts.
    for (auto* feature = descriptor.features; *feature != nullptr; ++feature)
        if (std::strcmp(*feature, CLAP_PLUGIN_FEATURE_INSTRUMENT) == 0)
            return true;
    return false;
}

// The id's string hash serves as the JUCE uniqueId, and a null id hashes like the empty string.
// When two ids share a hash, createPluginInstance takes the first matching descriptor.
int idHash(const clap_plugin_descriptor_t& descriptor)
{
    return utf8OrEmpty(descriptor.id).hashCode();
}

// A usable descriptor: present and not of a pre-1.0 draft.
const clap_plugin_descriptor_t* descriptorAt(const clap_plugin_factory_t& factory, uint32_t index)
{
    auto* descriptor = factory.get_plugin_descriptor(&factory, index);
    if (descriptor == nullptr || descriptor->clap_version.major == 0)
        return nullptr;
    return descriptor;
}

// A folder named in CLAP_PATH: absolute, "~"-relative, or relative to the working folder.
juce::File folderFromSetting(const juce::String& piece)
{
    // For example, "plugins" with working folder /home/u gives /home/u/plugins.
    if (juce::File::isAbsolutePath(piece))
        return juce::File(piece);
    return juce::File::getCurrentWorkingDirectory().getChildFile(piece);
}
}  // namespace

ClapPluginFormat::~ClapPluginFormat() = default;

juce::String ClapPluginFormat::getName() const
{
    return "CLAP";
}

void ClapPluginFormat::findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                                           const juce::String& fileOrIdentifier)
{
    if (!fileMightContainThisPluginType(fileOrIdentifier))
        return;

    const auto module = ClapModule::load(fileOrIdentifier);
    if (module == nullptr)
        return;

    const auto& factory = module->factory();
    const auto count = pluginCount(factory);
    const juce::File bundle(fileOrIdentifier);

    // Unusable indexes are skipped without an entry, so results may gain fewer than count
    // descriptions.
    for (uint32_t index = 0; index < count; ++index) {
        const auto* descriptor = descriptorAt(factory, index);
        if (descriptor == nullptr)
            continue;

        const bool instrument = hasInstrumentFeature(*descriptor);
        auto* description = results.add(new juce::PluginDescription());
        description->name = utf8OrEmpty(descriptor->name);
        description->descriptiveName = description->name;
        description->pluginFormatName = "CLAP";
        description->category = instrument ? "Instrument" : "Effect";
        description->manufacturerName = utf8OrEmpty(descriptor->vendor);
        description->version = utf8OrEmpty(descriptor->version);
        description->fileOrIdentifier = fileOrIdentifier;
        // Stored so that pluginNeedsRescanning can later compare it with the bundle's current
        // modification time.
        description->lastFileModTime = bundle.getLastModificationTime();
        description->lastInfoUpdateTime = juce::Time::getCurrentTime();
        description->uniqueId = idHash(*descriptor);
        description->deprecatedUid = description->uniqueId;
        description->isInstrument = instrument;
        // The channel layout follows only the instrument feature: an instrument gets no inputs and
        // two outputs, anything else gets two of each.
        description->numInputChannels = instrument ? 0 : 2;
        description->numOutputChannels = 2;
        // True whenever the factory reports more than one plug-in, even if some of them were
        // skipped above.
        description->hasSharedContainer = count > 1;
        description->hasARAExtension = false;
        keepXmlCharsOnly(*description);
    }
}

bool ClapPluginFormat::fileMightContainThisPluginType(const juce::String& fileOrIdentifier)
{
    // A regular file (a library) or a folder (a bundle): anything else, such as a FIFO or
    // a device, could block or harm whoever opens it.
    struct stat info {};
    // For example, a FIFO named x.clap fails the regular-file-or-folder test. stat follows links,
    // so a link to a bundle folder passes.
    return juce::File(fileOrIdentifier).hasFileExtension(".clap") && ::stat(fileOrIdentifier.toRawUTF8(), &info) == 0 &&
        (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

juce::String ClapPluginFormat::getNameOfPluginFromIdentifier(const juce::String& fileOrIdentifier)
{
    return juce::File(fileOrIdentifier).getFileNameWithoutExtension();
}

bool ClapPluginFormat::pluginNeedsRescanning(const juce::PluginDescription& description)
{
    // Any difference in modification time, earlier or later, counts as changed.
    return juce::File(description.fileOrIdentifier).getLastModificationTime() != description.lastFileModTime;
}

bool ClapPluginFormat::doesPluginStillExist(const juce::PluginDescription& description)
{
    return juce::File(description.fileOrIdentifier).exists();
}

bool ClapPluginFormat::canScanForPlugins() const
{
    return true;
}

bool ClapPluginFormat::isTrivialToScan() const
{
    return false;
}

juce::StringArray ClapPluginFormat::searchPathsForPlugins(const juce::FileSearchPath& directoriesToSearch,
                                                          bool recursive, bool)
{
    return findClapCandidates(directoriesToSearch, recursive);
}

juce::FileSearchPath ClapPluginFormat::getDefaultLocationsToSearch()
{
    // For example, CLAP_PATH "/opt/clap::plugins" gives /opt/clap, then <working folder>/plugins,
    // then ~/.clap and /usr/lib/clap; the empty piece between the two colons is dropped.
    juce::FileSearchPath paths;
    const auto pieces =
        juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("CLAP_PATH", {}), ":", "");
    for (const auto& piece : pieces)
        if (piece.isNotEmpty())
            paths.add(folderFromSetting(piece));

    // The CLAP folders of a Linux system: the user's, then the system's.
    paths.add(juce::File("~/.clap"));
    paths.add(juce::File("/usr/lib/clap"));
    return paths;
}

bool ClapPluginFormat::requiresUnblockedMessageThreadDuringCreation(const juce::PluginDescription&) const
{
    // Creation finishes inside createPluginInstance, so the message thread need not keep running
    // during it.
    return false;
}

void ClapPluginFormat::createPluginInstance(const juce::PluginDescription& description, double, int,
                                            PluginCreationCallback callback)
{
    auto module = ClapModule::load(description.fileOrIdentifier);
    if (module == nullptr) {
        callback(nullptr, "Could not load the CLAP plugin at " + description.fileOrIdentifier);
        return;
    }

    // The instance holds the module from here on, and with it the factory.
    const auto& factory = module->factory();
    // The instance exists before create_plugin so that its clap_host_t can be passed in; the
    // plug-in's host pointer then refers into this instance.
    auto instance = std::make_unique<ClapPluginInstance>(std::move(module), description);

    const clap_plugin_t* created = nullptr;
    // pluginCount is called again on every pass. A uniqueId that matches no descriptor leaves
    // created null, which initialisePlugin turns into the failure callback below.
    for (uint32_t k = 0; k < pluginCount(factory); ++k) {
        const auto* descriptor = descriptorAt(factory, k);
        if (descriptor == nullptr || idHash(*descriptor) != description.uniqueId)
            continue;
        // A descriptor without an id matches as the empty id; never pass the plug-in null.
        created =
            factory.create_plugin(&factory, instance->clapHost(), descriptor->id != nullptr ? descriptor->id : "");
        break;
    }

    // initialisePlugin takes charge of created either way: when it refuses the plug-in, it
    // destroys it itself.
    if (instance->initialisePlugin(created)) {
        callback(std::move(instance), {});
        return;
    }

    callback(nullptr, "The CLAP plugin " + description.name + " could not be created.");
    // Destroying the instance releases its hold on the module. If nothing else holds the module,
    // deinit and dlclose run here.
    instance.reset();
}
