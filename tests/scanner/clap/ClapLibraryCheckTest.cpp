// The checks a candidate passes before it is loaded: the library file is a complete ELF
// shared object for this machine (dlopen of a cut-off one dies with SIGBUS), and the
// path is one that the pedal and the list can carry.
#include "ClapTestSupport.h"
#include "rules/CandidatePath.h"
#include "rules/ElfLibraryCheck.h"

#include <sys/stat.h>

using namespace clapTest;

namespace {
// Each test builds its files inside the scratch folder `root`. cutGain names each copy after its
// size, so one test can hold several cuts side by side.
class ClapLibraryCheckTest : public ClapScratchTest {
protected:
    // The gain fixture cut to its first `size` bytes.
    juce::File cutGain(int64_t size)
    {
        const auto file = root.getChildFile("cut" + juce::String(size) + ".clap");
        juce::MemoryBlock bytes;
        EXPECT_TRUE(juce::File(fixture("gain")).loadFileAsData(bytes));
        // jmin caps the cut at the fixture's length, so a size beyond the file writes a whole
        // copy. A size of 0 writes an empty file.
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), (size_t)juce::jmin<int64_t>(size, (int64_t)bytes.getSize())));
        return file;
    }
};

TEST_F(ClapLibraryCheckTest, onlyCompleteLibrariesOfThisMachinePass)
{
    const auto size = juce::File(fixture("gain")).getSize();
    // The longest cut below is 12000 bytes, and it only counts as cut off if the whole library is
    // longer than that.
    ASSERT_GT(size, 12000);
    const auto text = root.getChildFile("text.clap");
    ASSERT_TRUE(text.replaceWithText("not a library"));
    const auto fifo = root.getChildFile("fifo.clap");
    // mkfifo answers 0 on success. A check that opened this FIFO for reading would wait for a
    // writer, so the case shows the check answers without opening it that way.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // 64 bytes is the length of a 64-bit ELF header, so the program headers that header points to
    // lie past the end of the file.
    const auto headerOnly = cutGain(64);

    struct Case {
        const char* why;
        juce::File file;
        bool expected;
    };
    const Case cases[]{
        {"a whole library", fixture("gain"), true},
        {"cut at 4096 bytes", cutGain(4096), false},
        {"cut at 8192 bytes", cutGain(8192), false},
        {"cut at 12000 bytes", cutGain(12000), false},
        {"the header and no program headers", headerOnly, false},
        {"empty", cutGain(0), false},
        {"text", text, false},
        {"a FIFO: answered at once, not blocked on", fifo, false},
        {"a folder", root, false},
        {"missing", root.getChildFile("missing.clap"), false},
    };
    // A failing case names itself through its `why` text, so one run reports every case that went
    // wrong.
    for (const auto& c : cases)
        EXPECT_EQ(isCompleteElfLibrary(c.file), c.expected) << c.why;
}

TEST_F(ClapLibraryCheckTest, aCutOffLibraryCannotBeLoadedAndNothingIsMapped)
{
    // An 8192-byte cut is one of the files the table above refuses, so load must stop at the check
    // rather than hand it to dlopen.
    const auto cut = cutGain(8192);

    EXPECT_EQ(ClapModule::load(cut.getFullPathName()), nullptr);
    EXPECT_TRUE(events().empty()) << "not even the entry was reached";
    // The check runs before any mapping, so the cut path is not among the loaded libraries
    // afterwards.
    EXPECT_FALSE(isLoaded(cut.getFullPathName()));
}

// The paths are raw bytes passed as a string_view, so invalid UTF-8 reaches the check as it is
// rather than being converted first.
TEST(ClapCandidatePath, LineBreaksBytesThatAreNotUtf8AndCharactersXmlCannotCarryAreRefused)
{
    struct Case {
        const char* why;
        std::string bytes;
        bool expected;
    };
    // A tab passes while line feed, carriage return and other control bytes fail. Overlong forms,
    // surrogates and truncated sequences fail like any other invalid UTF-8.
    const Case cases[]{
        {"plain", "/plugins/Gain.clap", true},
        {"non-ASCII UTF-8", "/plugins/Ünïcödé 日本 🎛.clap", true},
        {"a tab is fine in XML", "/plugins/Tab\tName.clap", true},
        {"line feed", "/plugins/Line\nFeed.clap", false},
        {"carriage return", "/plugins/Carriage\rReturn.clap", false},
        {"a control character", "/plugins/Bell\a.clap", false},
        {"a Latin-1 byte", "/plugins/Crash\xe9.clap", false},
        {"bytes that are never UTF-8", "/plugins/Bad\xff\xfeName.clap", false},
        {"an overlong slash", "/plugins/\xc0\xaf.clap", false},
        {"a surrogate", "/plugins/\xed\xa0\x80.clap", false},
        {"a sequence cut short", "/plugins/Cut\xe6\x97", false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUsableCandidatePath(std::string_view(c.bytes)), c.expected) << c.why;
}
}  // namespace
