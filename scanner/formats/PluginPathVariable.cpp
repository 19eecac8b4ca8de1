/*
 * Builds a search path from a colon-separated environment variable and joins two search paths in
 * order.
 */
#include "formats/PluginPathVariable.h"

juce::FileSearchPath foldersFromPathVariable(const char* name)
{
    const auto value = juce::SystemStats::getEnvironmentVariable(name, {});
    juce::FileSearchPath folders;

    // For example "/opt/lv2::rel" gives /opt/lv2 and rel under the working directory; the empty
    // piece between the colons is dropped.
    for (const auto& piece : juce::StringArray::fromTokens(value, ":", {}))
        if (piece.isNotEmpty())
            folders.add(juce::File::getCurrentWorkingDirectory().getChildFile(piece));

    return folders;
}

juce::FileSearchPath joinSearchPaths(const juce::FileSearchPath& first, const juce::FileSearchPath& then)
{
    auto result = first;

    for (int i = 0; i < then.getNumPaths(); ++i)
        result.add(then[i]);

    return result;
}
