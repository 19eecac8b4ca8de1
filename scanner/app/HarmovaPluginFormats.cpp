#include "app/HarmovaPluginFormats.h"

#include "clap/ClapPluginFormat.h"
#include "formats/HarmovaLV2Format.h"
#include "formats/HarmovaVST3Format.h"

void addHarmovaPluginFormats(juce::AudioPluginFormatManager& manager, const juce::String& onlyFormat)
{
    const auto wanted = [&onlyFormat](const char* name) { return onlyFormat.isEmpty() || onlyFormat == name; };

    // The stock formats as our thin subclasses (they also read VST3_PATH and LV2_PATH),
    // in the order JUCE's own defaults would come, then ours.
#if JUCE_PLUGINHOST_AU && JUCE_MAC
    if (wanted("AudioUnit"))
        manager.addFormat(new juce::AudioUnitPluginFormat());
#endif
    if (wanted("VST3"))
        manager.addFormat(new HarmovaVST3Format());
    if (wanted("LV2"))
        manager.addFormat(new HarmovaLV2Format());
    if (wanted("CLAP"))
        manager.addFormat(new ClapPluginFormat());
}
