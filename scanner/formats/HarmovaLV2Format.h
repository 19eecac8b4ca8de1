// JUCE's LV2 format, still named "LV2", with these differences: it also searches the
// folders of LV2_PATH (before JUCE's own defaults), it decodes the names and URIs it
// hands out as the UTF-8 they are (JUCE 7 takes them byte by byte), it keeps the
// bundled LV2 library's warnings off standard error, it offers no URI with a line break
// as a candidate, and the support files JUCE writes to the temporary folder go into a
// folder of our own that a later run removes should this one be killed. Message thread
// only, like the format it extends.
#pragma once

#include "formats/PrivateTemporaryFolder.h"
#include "formats/StandardErrorHold.h"

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace harmova_detail {
// Holds standard error while the base format below is being constructed (its
// constructor already reads every bundle of the default folders).
struct HoldDuringConstruction {
    StandardErrorHold hold;
};

// Points the temporary folder (TMPDIR) at a private folder while the base format below
// is being constructed: that is when JUCE creates its LV2 support folder there, and
// removes it again only when the format is destroyed normally.
struct PrivateTemporaryFolderDuringConstruction {
    PrivateTemporaryFolderDuringConstruction();
    void restoreTemporaryFolder();

    PrivateTemporaryFolder privateFolder;
    std::optional<std::string> savedTemporaryFolder;
    bool redirected = false;
};
}  // namespace harmova_detail

class HarmovaLV2Format : private harmova_detail::HoldDuringConstruction,
                         private harmova_detail::PrivateTemporaryFolderDuringConstruction,
                         public juce::LV2PluginFormat {
public:
    HarmovaLV2Format();

    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;
    bool doesPluginStillExist(const juce::PluginDescription&) override;
    juce::StringArray searchPathsForPlugins(const juce::FileSearchPath& directoriesToSearch, bool recursive,
                                            bool allowPluginsWhichRequireAsynchronousInstantiation = false) override;
    juce::FileSearchPath getDefaultLocationsToSearch() override;
};

// Undoes text whose UTF-8 bytes were each taken as one character ("Î¼-Law" back to
// "μ-Law"). Text that cannot be such a misreading (a character above U+00FF, or bytes
// that are not valid UTF-8) comes back unchanged.
juce::String decodeUtf8ReadAsBytes(const juce::String& text);
