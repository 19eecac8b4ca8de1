// The formats the scanner registers: the stock formats, then CLAP, or only the one a
// format name asks for.
#include "app/HarmovaPluginFormats.h"

#include <gtest/gtest.h>

namespace {
// One row of the table: the format name handed to the registration, and the registered names it
// must yield, comma-joined in order. An empty expectation means nothing is registered.
struct RegistrationCase {
    const char* reason;
    const char* onlyFormat;
    const char* expectedNames;
};

// Prints only the reason, so a failing row is named by it rather than shown as raw bytes.
void PrintTo(const RegistrationCase& c, std::ostream* out)
{
    *out << c.reason;
}

class HarmovaPluginFormats : public testing::TestWithParam<RegistrationCase> {
    // Keeps JUCE initialised while the manager and its formats exist.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P(HarmovaPluginFormats, RegistersTheFormatsInScanOrder)
{
    juce::AudioPluginFormatManager manager;

    // An empty name registers every format; any other name registers only an exact, case-sensitive
    // match.
    addHarmovaPluginFormats(manager, GetParam().onlyFormat);

    juce::StringArray names;
    for (int i = 0; i < manager.getNumFormats(); ++i)
        names.add(manager.getFormat(i)->getName());
    // One joined string checks both count and order, as in "VST3,LV2,CLAP".
    EXPECT_EQ(names.joinIntoString(","), GetParam().expectedNames);
}

INSTANTIATE_TEST_SUITE_P(, HarmovaPluginFormats,
                         testing::Values(RegistrationCase{"AllStockFormatsThenClap", "", "VST3,LV2,CLAP"},
                                         RegistrationCase{"OnlyClap", "CLAP", "CLAP"},
                                         RegistrationCase{"OnlyLv2", "LV2", "LV2"},
                                         RegistrationCase{"NamesAreCaseSensitive", "clap", ""},
                                         RegistrationCase{"NoAudioUnitOnLinux", "AudioUnit", ""}),
                         [](const auto& info) { return std::string(info.param.reason); });
}  // namespace
