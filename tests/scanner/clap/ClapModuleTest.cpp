// Loading and sharing of CLAP libraries: one load per bundle path while held, deinit
// before dlclose, the library choice inside a bundle, and refused entries.
#include "ClapTestSupport.h"

using namespace clapTest;

namespace {
// Bundles built here sit in the scratch folder `root`, next to the plain fixtures.
class ClapModuleTest : public ClapScratchTest {
protected:
    // A bundle folder holding the gain library under Contents/MacOS/<libraryName>.
    juce::File bundleWithLibrary(const juce::String& bundleName, const juce::String& libraryName)
    {
        auto bundle = root.getChildFile(bundleName);
        auto folder = bundle.getChildFile("Contents/MacOS");
        EXPECT_TRUE(folder.createDirectory());
        // Every bundle built here holds a copy of the gain library, so its entry logs under the
        // `gain:` prefix whatever the library file is called.
        EXPECT_TRUE(juce::File(fixture("gain")).copyFileTo(folder.getChildFile(libraryName)));
        return bundle;
    }
};

// Modules are shared only while a pointer to one is held. A second load of the same path text
// returns the very same pointer, and the entry's init runs once.
TEST_F(ClapModuleTest, loadsOfOnePathWhileHeldShareOneModuleAndOneInit)
{
    auto first = ClapModule::load(fixture("gain"));
    auto second = ClapModule::load(fixture("gain"));

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->isInitialised());
    EXPECT_NE(first->factory().get_plugin_count, nullptr);
    // The init event records the path given to load, here the plain library path.
    EXPECT_EQ(countEvent("gain:entry.init path=" + fixture("gain").toStdString()), 1);
}

TEST_F(ClapModuleTest, lastReleaseDeinitialisesBeforeUnloadingAndTheNextLoadStartsAfresh)
{
    auto module = ClapModule::load(fixture("gain"));
    // The copy is a second holder, so resetting the first pointer must leave the library mapped.
    auto sharer = module;
    module.reset();
    EXPECT_TRUE(isLoaded(fixture("gain"))) << "still held by the second reference";

    sharer.reset();
    // The expected order puts entry.deinit before `unloaded`: the entry is shut down while its
    // code is still mapped.
    EXPECT_EQ(eventsStartingWith("gain:"),
              (std::vector<std::string>{"gain:entry.init path=" + fixture("gain").toStdString(), "gain:entry.deinit",
                                        "gain:unloaded"}));
    EXPECT_FALSE(isLoaded(fixture("gain")));

    auto again = ClapModule::load(fixture("gain"));
    ASSERT_NE(again, nullptr);
    // Nothing survives the last release, so loading the path again runs entry init a second time.
    EXPECT_EQ(eventsStartingWith("gain:entry.init").size(), 2u);
}

TEST_F(ClapModuleTest, entryGetsTheBundlePathAndTheLibraryComesFromContentsMacOS)
{
    auto module = ClapModule::load(gainBundle());

    ASSERT_NE(module, nullptr);
    // The entry is handed the bundle folder's path, while the library actually mapped is the file
    // inside Contents/MacOS named like the bundle.
    EXPECT_EQ(countEvent("gain:entry.init path=" + gainBundle().toStdString()), 1);
    EXPECT_TRUE(isLoaded(gainBundle() + "/Contents/MacOS/GainBundle"));
}

TEST_F(ClapModuleTest, libraryChoiceInsideABundle)
{
    const auto named = bundleWithLibrary("Named.clap", "Named");
    // The extra file makes Contents/MacOS hold two files, so only the match on the bundle's name
    // can pick `Named`.
    named.getChildFile("Contents/MacOS/aaa-first-other").create();
    const auto otherName = bundleWithLibrary("Other.clap", "libother.so");
    const auto onlyFolder = root.getChildFile("OnlyFolder.clap");
    // The bundle holds only a nested folder, so there is no file to choose and the expected result
    // is the bundle path itself.
    onlyFolder.getChildFile("Contents/MacOS/nested").createDirectory();
    const auto plainFile = juce::File(fixture("gain"));

    struct Case {
        const char* why;
        juce::File bundle;
        juce::File expected;
    };
    const Case cases[]{
        {"the file named like the bundle wins", named, named.getChildFile("Contents/MacOS/Named")},
        {"otherwise the only file in Contents/MacOS", otherName, otherName.getChildFile("Contents/MacOS/libother.so")},
        {"folders in Contents/MacOS do not count", onlyFolder, onlyFolder},
        {"a plain library is its own library", plainFile, plainFile},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseClapLibraryFile(c.bundle).getFullPathName(), c.expected.getFullPathName()) << c.why;

    // Loading a bundle whose library has another name still hands the entry the bundle's path, not
    // the path of libother.so.
    auto module = ClapModule::load(otherName.getFullPathName());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(countEvent("gain:entry.init path=" + otherName.getFullPathName().toStdString()), 1);
}

TEST_F(ClapModuleTest, refusedLibrariesLeaveNothingLoaded)
{
    struct Case {
        const char* fixtureName;
        std::vector<std::string> events;
    };
    // Each case lists every event the load causes. A draft entry is unloaded without init, a
    // failing init is unloaded without deinit, and an entry without a factory is deinitialised
    // before it is unloaded.
    const Case cases[]{
        {"version0", {"version0:unloaded"}},  // a draft entry is not even initialised
        {"init-fails", {"init-fails:entry.init path=" + fixture("init-fails").toStdString(), "init-fails:unloaded"}},
        {"no-factory",
         {"no-factory:entry.init path=" + fixture("no-factory").toStdString(), "no-factory:entry.deinit",
          "no-factory:unloaded"}},
    };
    for (const auto& c : cases) {
        // The events are cleared per case so each case compares only what its own load logged.
        clearEvents();
        EXPECT_EQ(ClapModule::load(fixture(c.fixtureName)), nullptr) << c.fixtureName;
        EXPECT_EQ(events(), c.events) << c.fixtureName;
        EXPECT_FALSE(isLoaded(fixture(c.fixtureName))) << c.fixtureName;
    }

    // Nothing remembers a failure: the next load tries again.
    clearEvents();
    EXPECT_EQ(ClapModule::load(fixture("init-fails")), nullptr);
    // Exactly one init in the cleared log shows that the failed load above was not cached.
    EXPECT_EQ(countEvent("init-fails:entry.init path=" + fixture("init-fails").toStdString()), 1);
}

TEST_F(ClapModuleTest, filesThatAreNoCLAPLibraryAreRefused)
{
    const auto text = root.getChildFile("text.clap");
    ASSERT_TRUE(text.replaceWithText("not a library"));

    EXPECT_EQ(ClapModule::load(text.getFullPathName()), nullptr);
    EXPECT_EQ(ClapModule::load(root.getChildFile("missing.clap").getFullPathName()), nullptr);
    // An empty path, a missing file and a text file all yield nullptr rather than a module.
    EXPECT_EQ(ClapModule::load(""), nullptr);
}

TEST_F(ClapModuleTest, twoSpellingsOfOnePathAreTwoModulesWithTheirOwnInit)
{
    const auto plain = fixture("gain");
    // This is the same file reached through `/./`. The shared modules are keyed by the path text,
    // so this spelling gets its own module.
    const auto dotted = juce::File(plain).getParentDirectory().getFullPathName() + "/./gain.clap";

    auto first = ClapModule::load(plain);
    auto second = ClapModule::load(dotted);

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Two init events show that each spelling ran the entry separately, although dlopen maps the
    // one file.
    EXPECT_EQ(eventsStartingWith("gain:entry.init").size(), 2u);

    first.reset();
    second.reset();
    // Each module deinitialises its own entry, and only after both releases is the file no longer
    // loaded.
    EXPECT_EQ(countEvent("gain:entry.deinit"), 2);
    EXPECT_FALSE(isLoaded(plain));
}
}  // namespace
