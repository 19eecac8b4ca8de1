/*
 * Extends JUCE's LV2 format. The two private bases are built before the base format's constructor
 * runs: one holds standard error, the other points TMPDIR at a private folder. This class's
 * constructor undoes both once the base is built. Each overridden query then runs the base call
 * under a fresh StandardErrorHold and reworks what comes back: descriptions are re-decoded and
 * made XML-safe, and URIs are decoded and filtered.
 */
#include "formats/HarmovaLV2Format.h"

#include "formats/PluginPathVariable.h"
#include "rules/CandidatePath.h"
#include "rules/XmlSafeText.h"

#include <cstdlib>
#include <string>

namespace harmova_detail {
PrivateTemporaryFolderDuringConstruction::PrivateTemporaryFolderDuringConstruction()
    : privateFolder("LudwellPluginScanner-lv2-")
{
    // An empty File means the private folder could not be made; TMPDIR is then left alone and
    // redirected stays false, so restoreTemporaryFolder does nothing.
    if (privateFolder.getFolder() == juce::File())
        return;

    // Only a set variable is saved; when TMPDIR was unset, savedTemporaryFolder stays empty and
    // the restore unsets it again rather than setting an empty value.
    if (const char* current = std::getenv("TMPDIR"))
        savedTemporaryFolder = current;

    // Overwrites any existing value; redirected records success only, so a failed setenv is never
    // undone later.
    redirected = ::setenv("TMPDIR", privateFolder.getFolder().getFullPathName().toRawUTF8(), 1) == 0;
}

void PrivateTemporaryFolderDuringConstruction::restoreTemporaryFolder()
{
    if (!redirected)
        return;

    if (savedTemporaryFolder)
        ::setenv("TMPDIR", savedTemporaryFolder->c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    // Cleared so that a second call leaves TMPDIR as it now is.
    redirected = false;
}
}  // namespace harmova_detail

juce::String decodeUtf8ReadAsBytes(const juce::String& text)
{
    // Each character is turned back into the byte it would have been read from; "é" read byte by
    // byte is U+00C3 U+00A9, whose bytes C3 A9 decode to U+00E9.
    std::string bytes;
    bool anyHighByte = false;

    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const auto c = p.getAndAdvance();

        // A character above U+00FF cannot stand for a single byte, so the text was not misread.
        if (c > 0xFF)
            return text;

        anyHighByte = anyHighByte || c >= 0x80;
        bytes.push_back((char)(unsigned char)c);
    }

    // Pure ASCII decodes to itself, and bytes that are not valid UTF-8 (a lone E9, say) mean the
    // text already held its real characters.
    if (!anyHighByte || !juce::CharPointer_UTF8::isValidString(bytes.data(), (int)bytes.size()))
        return text;

    return juce::String::fromUTF8(bytes.data(), (int)bytes.size());
}

HarmovaLV2Format::HarmovaLV2Format()
{
    // Bases are constructed in declaration order, so the base format is fully built when this body
    // runs. TMPDIR goes back here and standard error is released, while the private folder itself
    // lives until the object is destroyed.
    restoreTemporaryFolder();
    hold.release();
}

void HarmovaLV2Format::findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results,
                                           const juce::String& fileOrIdentifier)
{
    // Only descriptions this call appends are reworked; entries already in results are left as
    // they are.
    const auto firstNew = results.size();
    {
        // The inner scope ends the hold before the decoding below.
        StandardErrorHold quiet;
        juce::LV2PluginFormat::findAllTypesForFile(results, fileOrIdentifier);
    }

    // JUCE 7's LV2 host turns the library's UTF-8 strings into text byte by byte.
    for (int i = firstNew; i < results.size(); ++i) {
        auto& description = *results.getUnchecked(i);
        description.name = decodeUtf8ReadAsBytes(description.name);
        description.descriptiveName = decodeUtf8ReadAsBytes(description.descriptiveName);
        description.manufacturerName = decodeUtf8ReadAsBytes(description.manufacturerName);
        description.category = decodeUtf8ReadAsBytes(description.category);
        description.version = decodeUtf8ReadAsBytes(description.version);
        description.fileOrIdentifier = decodeUtf8ReadAsBytes(description.fileOrIdentifier);
        // Runs after the decoding, so the XML check sees the real characters; it also covers
        // pluginFormatName, which is not decoded.
        keepXmlCharsOnly(description);
    }
}

bool HarmovaLV2Format::doesPluginStillExist(const juce::PluginDescription& description)
{
    StandardErrorHold quiet;
    return juce::LV2PluginFormat::doesPluginStillExist(description);
}

juce::StringArray HarmovaLV2Format::searchPathsForPlugins(const juce::FileSearchPath& directoriesToSearch,
                                                          bool recursive, bool allowAsync)
{
    juce::StringArray uris;
    {
        StandardErrorHold quiet;
        uris = juce::LV2PluginFormat::searchPathsForPlugins(directoriesToSearch, recursive, allowAsync);
    }

    // A plug-in URI may hold non-ASCII characters too; garbled, it finds nothing when
    // the base format looks it up again (it encodes the text back as UTF-8).
    juce::StringArray candidates;

    // URIs that still fail isUsableCandidatePath after decoding are dropped, not offered.
    for (const auto& uri : uris)
        if (const auto decoded = decodeUtf8ReadAsBytes(uri); isUsableCandidatePath(decoded))
            candidates.add(decoded);

    return candidates;
}

juce::FileSearchPath HarmovaLV2Format::getDefaultLocationsToSearch()
{
    return joinSearchPaths(foldersFromPathVariable("LV2_PATH"), juce::LV2PluginFormat::getDefaultLocationsToSearch());
}
