/*
 * Checks a path one UTF-8 sequence at a time: each sequence is decoded strictly, and the resulting
 * character must be neither a line break nor one XML cannot carry. The juce::String overload tests
 * the string's UTF-8 form.
 */
#include "rules/CandidatePath.h"

#include "rules/XmlSafeText.h"

namespace {
// Decodes one UTF-8 sequence at `at`; -1 when it is malformed, overlong, a surrogate or
// beyond U+10FFFF.
juce::juce_wchar decodeOne(std::string_view bytes, size_t& at)
{
    // The index moves past the lead byte even when decoding fails.
    const auto lead = (unsigned char)bytes[at++];

    if (lead < 0x80)
        return lead;

    int extra = 0;
    juce::juce_wchar c = 0, smallest = 0;

    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
        smallest = 0x10000;
    } else
        return -1;

    for (int i = 0; i < extra; ++i) {
        if (at >= bytes.size() || ((unsigned char)bytes[at] & 0xC0) != 0x80)
            return -1;
        c = (c << 6) | ((unsigned char)bytes[at++] & 0x3F);
    }

    // Overlong forms fail here: C0 80 gives c = 0, below smallest 0x80, while C3 A9 gives (0x03 <<
    // 6) | 0x29 = 0xE9 and passes.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;

    return c;
}
}  // namespace

bool isUsableCandidatePath(std::string_view bytes)
{
    if (bytes.empty())
        return false;

    for (size_t at = 0; at < bytes.size();) {
        const auto c = decodeOne(bytes, at);

        // A single bad sequence rejects the whole path.
        if (c < 0 || c == '\n' || c == '\r' || !isXmlChar(c))
            return false;
    }

    return true;
}

bool isUsableCandidatePath(const juce::String& path)
{
    return isUsableCandidatePath(std::string_view(path.toRawUTF8(), path.getNumBytesAsUTF8()));
}
