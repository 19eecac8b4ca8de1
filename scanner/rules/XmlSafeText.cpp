/*
 * Tests characters against the XML 1.0 character ranges, and rewrites strings and description
 * fields so that each character outside them becomes U+FFFD.
 */
#include "rules/XmlSafeText.h"

bool isXmlChar(juce::juce_wchar c)
{
    // These ranges leave out most C0 controls, the surrogates, and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
        (c >= 0x10000 && c <= 0x10FFFF);
}

bool isXmlSafe(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (!isXmlChar(p.getAndAdvance()))
            return false;

    return true;
}

juce::String withXmlCharsOnly(const juce::String& text)
{
    if (isXmlSafe(text))
        return text;

    juce::String result;
    // Each replaced one-byte control grows to three bytes in UTF-8; the small extra reserve is
    // only a hint, since += grows the string as needed.
    result.preallocateBytes(text.getNumBytesAsUTF8() + 8);

    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const auto c = p.getAndAdvance();
        result += juce::String::charToString(isXmlChar(c) ? c : (juce::juce_wchar)0xFFFD);
    }

    return result;
}

void keepXmlCharsOnly(juce::PluginDescription& description)
{
    for (auto* field :
         {&description.name, &description.descriptiveName, &description.pluginFormatName, &description.category,
          &description.manufacturerName, &description.version, &description.fileOrIdentifier})
        *field = withXmlCharsOnly(*field);
}
