// The CLAP format as JUCE's scanning and hosting code uses it: descriptions of the
// plug-ins in a bundle, file tests, search paths, default folders, creation errors.
#include "ClapTestSupport.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace clapTest;

namespace {
using ClapPluginFormatTest = ClapTest;

TEST_F(ClapPluginFormatTest, anEffectIsDescribedFromItsDescriptor)
{
    // describe returns pointers to the descriptions, one for each plug-in the factory offers.
    const auto found = describe(fixture("gain"));

    ASSERT_EQ(found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ(d.name, "Test Gain");
    EXPECT_EQ(d.descriptiveName, "Test Gain");
    EXPECT_EQ(d.pluginFormatName, "CLAP");
    EXPECT_EQ(d.category, "Effect");
    EXPECT_EQ(d.manufacturerName, "Harmova Tests");
    EXPECT_EQ(d.version, "1.2.3");
    EXPECT_EQ(d.fileOrIdentifier, fixture("gain"));
    // lastFileModTime is read from the library file itself. lastInfoUpdateTime is the moment of
    // describing, so it is checked only to within a minute of now.
    EXPECT_EQ(d.lastFileModTime, juce::File(fixture("gain")).getLastModificationTime());
    EXPECT_LE(std::abs((juce::Time::getCurrentTime() - d.lastInfoUpdateTime).inSeconds()), 60.0);
    // The numeric id is the JUCE hash of the plug-in's string id. The deprecated uid is set to the
    // same value, so lookups by either id find it.
    EXPECT_EQ(d.uniqueId, juce::String("org.harmova.test.gain").hashCode());
    EXPECT_EQ(d.deprecatedUid, d.uniqueId);
    EXPECT_FALSE(d.isInstrument);
    // An effect gets two input and two output channels, the stereo layout the instance tests below
    // accept.
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
    // A library offering one plug-in is not a shared container. The trio and fickle cases below
    // show it set when there are several.
    EXPECT_FALSE(d.hasSharedContainer);
    EXPECT_FALSE(d.hasARAExtension);
}

TEST_F(ClapPluginFormatTest, describingOpensAndClosesTheLibraryOnce)
{
    describe(fixture("gain"));

    // Describing makes a full init and deinit pair on the entry and then lets the module go, so
    // the library is unloaded afterwards.
    EXPECT_EQ(eventsStartingWith("gain:entry"),
              (std::vector<std::string>{"gain:entry.init path=" + fixture("gain").toStdString(), "gain:entry.deinit"}));
    EXPECT_FALSE(isLoaded(fixture("gain")));
    EXPECT_TRUE(eventsStartingWith("gain:create").empty()) << "describing creates no plug-in";
}

TEST_F(ClapPluginFormatTest, aFactoryOfThreeGivesThreeSharedContainerDescriptionsInOrder)
{
    const auto found = describe(fixture("trio"));

    ASSERT_EQ(found.size(), 3);
    const char* names[]{"Trio A", "Trio B", "Trio C"};
    // The descriptions follow the factory's index order, and each is marked as sharing its
    // container with the others.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i]->name, names[i]);
        EXPECT_TRUE(found[i]->hasSharedContainer);
    }
}

TEST_F(ClapPluginFormatTest, onlyTheExactFeatureInstrumentMakesAnInstrument)
{
    const auto synth = descriptionOf(fixture("instrument"), "Test Synth");
    // A plug-in whose features carry `instrument` is an instrument with no inputs and a stereo
    // output.
    EXPECT_EQ(synth.category, "Instrument");
    EXPECT_TRUE(synth.isInstrument);
    EXPECT_EQ(synth.numInputChannels, 0);
    EXPECT_EQ(synth.numOutputChannels, 2);

    const auto capital = descriptionOf(fixture("instrument"), "Capital");
    // This plug-in's feature differs from `instrument` only by case, so it falls back to an effect
    // with stereo input.
    EXPECT_EQ(capital.category, "Effect");
    EXPECT_FALSE(capital.isInstrument);
    EXPECT_EQ(capital.numInputChannels, 2);
}

TEST_F(ClapPluginFormatTest, nullDescriptorsAndDraftsAreSkippedAndNullStringsAreEmpty)
{
    const auto found = describe(fixture("fickle"));

    juce::StringArray names;
    for (auto* d : found)
        names.add(d->name);
    EXPECT_FALSE(names.contains("draft"));
    // The null descriptor and the draft are dropped without leaving gaps, so the plug-ins that
    // remain keep their relative order.
    EXPECT_EQ(names[0], "") << "the nameless plug-in comes first";
    EXPECT_EQ(names[1], "create-fails") << "the null descriptor and the draft are skipped";

    const auto& nameless = *found[0];
    // Descriptor strings that are null become empty strings rather than being skipped.
    EXPECT_EQ(nameless.manufacturerName, "");
    EXPECT_EQ(nameless.version, "");
    EXPECT_EQ(nameless.category, "Effect") << "no features at all";
    // An empty id still yields an id, the hash of the empty string.
    EXPECT_EQ(nameless.uniqueId, juce::String().hashCode());
    EXPECT_TRUE(nameless.hasSharedContainer);
}

TEST_F(ClapPluginFormatTest, anAbsurdPluginCountIsReadOnlyUpToAFixedLimit)
{
    const auto found = describe(fixture("crowd"));

    // The factory claims a far larger count, but reading stops at 4096 descriptions. The library
    // is still released afterwards.
    EXPECT_EQ(found.size(), 4096);
    EXPECT_FALSE(isLoaded(fixture("crowd")));

    // A description taken from the capped list can still be created, so the cap does not break the
    // match by id.
    auto created = create(*found[0]);
    EXPECT_NE(created.instance, nullptr) << created.error;
}

TEST_F(ClapPluginFormatTest, librariesThatCannotBeLoadedGiveNoDescriptions)
{
    for (auto name : {"init-fails", "no-factory", "version0"}) {
        // Every way of failing to load gives an empty list and leaves no library mapped.
        EXPECT_EQ(describe(fixture(name)).size(), 0) << name;
        EXPECT_FALSE(isLoaded(fixture(name))) << name;
    }
    EXPECT_EQ(describe("/nonexistent/thing.clap").size(), 0);
}

TEST_F(ClapPluginFormatTest, fileTestsNamesAndExistence)
{
    // TemporaryFile only supplies an unused path. The folder made at that path is removed by hand
    // with deleteRecursively at the end.
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto upper = folder.getChildFile("LOUD.CLAP");
    ASSERT_TRUE(upper.create());
    const auto wrongExtension = folder.getChildFile("gain.so");
    ASSERT_TRUE(wrongExtension.create());
    const auto bundleFolder = folder.getChildFile("Folder.clap");
    ASSERT_TRUE(bundleFolder.createDirectory());
    const auto fifo = folder.getChildFile("Fifo.clap");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);

    ClapPluginFormat format;
    struct Case {
        const char* why;
        juce::String path;
        bool expected;
    };
    const Case cases[]{
        {"a plain library", fixture("gain"), true},
        {"capital extension", upper.getFullPathName(), true},
        {"a bundle folder", bundleFolder.getFullPathName(), true},
        {"another extension", wrongExtension.getFullPathName(), false},
        {"missing file", folder.getChildFile("missing.clap").getFullPathName(), false},
        {"a FIFO, which would block whoever opens it", fifo.getFullPathName(), false},
    };
    // The extension match ignores case, and a `.clap` folder counts as a bundle. A FIFO is refused
    // even with the right extension, and so is a missing file.
    for (const auto& c : cases)
        EXPECT_EQ(format.fileMightContainThisPluginType(c.path), c.expected) << c.why;

    // The name is taken from the identifier's file name, here the bundle's, without its extension.
    EXPECT_EQ(format.getNameOfPluginFromIdentifier(gainBundle()), "GainBundle");
    EXPECT_EQ(format.getName(), "CLAP");
    EXPECT_TRUE(format.canScanForPlugins());
    // Scanning loads each library, so scanning is not trivial.
    EXPECT_FALSE(format.isTrivialToScan());

    juce::PluginDescription gone;
    gone.fileOrIdentifier = folder.getChildFile("missing.clap").getFullPathName();
    EXPECT_FALSE(format.doesPluginStillExist(gone));
    // A description counts as still present only while the file it names exists.
    EXPECT_TRUE(format.doesPluginStillExist(descriptionOf(fixture("gain"), "Test Gain")));
    folder.deleteRecursively();
}

TEST_F(ClapPluginFormatTest, anyChangeOfModificationTimeNeedsARescan)
{
    juce::TemporaryFile scratch(".clap");
    const auto file = scratch.getFile();
    ASSERT_TRUE(file.create());
    // A fixed stamp makes the first comparison exact, so only the later moves of the stamp can
    // change the answer.
    const auto stamp = juce::Time(2024, 3, 1, 12, 0);
    ASSERT_TRUE(file.setLastModificationTime(stamp));

    ClapPluginFormat format;
    juce::PluginDescription d;
    d.fileOrIdentifier = file.getFullPathName();
    d.lastFileModTime = stamp;
    EXPECT_FALSE(format.pluginNeedsRescanning(d));

    // Moving the time back by an hour needs a rescan just as moving it forward does, so only an
    // equal time counts as current.
    for (auto moved : {stamp + juce::RelativeTime::hours(1), stamp - juce::RelativeTime::hours(1)}) {
        ASSERT_TRUE(file.setLastModificationTime(moved));
        EXPECT_TRUE(format.pluginNeedsRescanning(d)) << moved.toString(true, true);
    }
}

TEST_F(ClapPluginFormatTest, searchFindsBundlesInOrderOnceAndSkipsMissingFolders)
{
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    const auto first = root.getChildFile("first");
    const auto second = root.getChildFile("second");
    ASSERT_TRUE(first.getChildFile("deeper").createDirectory());
    ASSERT_TRUE(second.createDirectory());
    first.getChildFile("a.clap").create();
    first.getChildFile("notes.txt").create();
    first.getChildFile("Bundle.clap/Contents/MacOS").createDirectory();
    first.getChildFile("deeper/nested.clap").create();
    second.getChildFile("b.clap").create();

    juce::FileSearchPath paths;
    paths.add(first);
    paths.add(root.getChildFile("missing"));
    paths.add(second);
    // The folders are walked in the order listed, and a missing folder adds nothing.
    paths.add(first);  // named twice: its bundles are listed once

    ClapPluginFormat format;
    auto flat = format.searchPathsForPlugins(paths, false, false);
    auto deep = format.searchPathsForPlugins(paths, true, false);

    const auto a = first.getChildFile("a.clap").getFullPathName();
    const auto bundle = first.getChildFile("Bundle.clap").getFullPathName();
    const auto nested = first.getChildFile("deeper/nested.clap").getFullPathName();
    const auto b = second.getChildFile("b.clap").getFullPathName();

    // Without recursion only a.clap, Bundle.clap and b.clap are found: notes.txt has the wrong
    // extension and nested.clap lies one level down.
    EXPECT_EQ(flat.size(), 3);
    EXPECT_TRUE(flat.contains(a) && flat.contains(bundle));
    EXPECT_EQ(flat[2], b) << "the first folder's bundles come before the second's";
    EXPECT_FALSE(flat.contains(nested));
    // Recursion adds nested.clap, and it still comes before b.clap because the whole first folder
    // is walked before the second.
    EXPECT_EQ(deep.size(), 4);
    EXPECT_TRUE(deep.contains(nested));
    EXPECT_EQ(deep[3], b);
    root.deleteRecursively();
}

TEST_F(ClapPluginFormatTest, searchFollowsLinksButWalksEachRealFolderOnceAndTakesOnlyFilesAndFolders)
{
    juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    ASSERT_TRUE(root.getChildFile("a").createDirectory());
    ASSERT_TRUE(root.getChildFile("OK.clap").create());
    ASSERT_TRUE(root.getChildFile("elsewhere/Far.clap").create());
    const auto link = [&root](const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, root.getChildFile(name).getFullPathName().toRawUTF8()), 0) << name;
    };
    // The `up` link leads back to root, so the walk must remember the real folders it has visited
    // or it would never end.
    link("..", "a/up");  // a cycle back to the root
    link("../elsewhere", "a/far");  // a real folder reached through a link...
    link("../OK.clap", "a/Again.clap");  // ...and the same file under a second name
    link("nowhere", "Dangling.clap");
    ASSERT_EQ(::mkfifo(root.getChildFile("Fifo.clap").getFullPathName().toRawUTF8(), 0600), 0);

    juce::FileSearchPath paths;
    paths.add(root);
    const auto found = ClapPluginFormat().searchPathsForPlugins(paths, true, false);

    // Only 2 entries are expected. The two names of OK.clap and the two ways into `elsewhere` each
    // give one result, and the dangling link and the FIFO give none.
    EXPECT_EQ(found.size(), 2) << found.joinIntoString("\n");
    EXPECT_TRUE(found.contains(root.getChildFile("OK.clap").getFullPathName()) ||
                found.contains(root.getChildFile("a/Again.clap").getFullPathName()));
    EXPECT_TRUE(found.contains(root.getChildFile("elsewhere/Far.clap").getFullPathName()) ||
                found.contains(root.getChildFile("a/far/Far.clap").getFullPathName()));
    root.deleteRecursively();
}

TEST_F(ClapPluginFormatTest, defaultLocationsAreTheClapPathPiecesThenTheLinuxFolders)
{
    // The value is copied into `saved` before any setenv, because the pointer getenv returns may
    // not survive a change of the variable.
    const auto* previous = std::getenv("CLAP_PATH");
    const std::string saved = previous != nullptr ? previous : "";
    const auto home = juce::File("~").getFullPathName();
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    struct Case {
        const char* clapPath;
        juce::StringArray expected;
    };
    // CLAP_PATH is split on colons and its empty pieces are dropped. `~` is expanded and relative
    // pieces are resolved against the working directory. The two fixed folders always follow, even
    // when they repeat a piece.
    const Case cases[]{
        {"", {home + "/.clap", "/usr/lib/clap"}},
        {"/opt/a::/opt/b:", {"/opt/a", "/opt/b", home + "/.clap", "/usr/lib/clap"}},
        {":/opt/a:~/mine:relative/dir",
         {"/opt/a", home + "/mine", cwd.getChildFile("relative/dir").getFullPathName(), home + "/.clap",
          "/usr/lib/clap"}},
        {"/usr/lib/clap", {"/usr/lib/clap", home + "/.clap", "/usr/lib/clap"}},  // duplicates stay
    };
    ClapPluginFormat format;
    for (const auto& c : cases) {
        ::setenv("CLAP_PATH", c.clapPath, 1);
        const auto paths = format.getDefaultLocationsToSearch();
        juce::StringArray got;
        for (int i = 0; i < paths.getNumPaths(); ++i)
            got.add(paths[i].getFullPathName());
        EXPECT_EQ(got, c.expected) << "CLAP_PATH=" << c.clapPath;
    }

    // Restoring or removing the variable keeps the changed CLAP_PATH out of later tests.
    if (previous != nullptr)
        ::setenv("CLAP_PATH", saved.c_str(), 1);
    else
        ::unsetenv("CLAP_PATH");
}

TEST_F(ClapPluginFormatTest, creationPassesOurHostAndQueriesTheExtensions)
{
    auto created = create(fixture("gain"), "Test Gain");

    ASSERT_NE(created.clap(), nullptr) << created.error;
    EXPECT_EQ(created.error, "");
    // The fixture logs the identity it read from the host struct it was handed, and the create
    // event appears exactly once.
    EXPECT_EQ(countEvent("gain:create host=Harmova/Orvane/1.0 v1.2.10"), 1);
    EXPECT_EQ(countEvent("gain:init"), 1);
    const auto* clap = created.clap();
    EXPECT_NE(clap->audioPortsExtension(), nullptr);
    EXPECT_NE(clap->stateExtension(), nullptr);
    EXPECT_NE(clap->latencyExtension(), nullptr);
    EXPECT_NE(clap->guiExtension(), nullptr);
    // The host struct's url and host_data lead back to this instance, so callbacks from the
    // plug-in can find it.
    EXPECT_STREQ(clap->clapHost()->url, ClapPluginInstance::productUrl);
    EXPECT_EQ(clap->clapHost()->host_data, clap);
    ClapPluginFormat format;
    // Creation does not need the message thread left free, so JUCE may create the plug-in
    // synchronously.
    EXPECT_FALSE(format.requiresUnblockedMessageThreadDuringCreation(created.instance->getPluginDescription()));
}

TEST_F(ClapPluginFormatTest, failedCreationsAnswerWithTheirTextAndLeaveNothingLoaded)
{
    auto unmatched = descriptionOf(fixture("trio"), "Trio B");
    // The changed id matches none of the trio's descriptors, so the lookup by id finds nothing
    // while the error text still uses the description's name.
    unmatched.uniqueId = juce::String("org.harmova.test.trio.z").hashCode();
    auto unloadable = descriptionOf(fixture("gain"), "Test Gain");
    // Pointing at a library whose entry init fails makes the load itself fail, and that failure
    // gets its own message naming the path.
    unloadable.fileOrIdentifier = fixture("init-fails");

    struct Case {
        const char* why;
        juce::PluginDescription description;
        juce::String error;
    };
    const Case cases[]{
        {"no descriptor matches", unmatched, "The CLAP plugin Trio B could not be created."},
        {"create_plugin answers null", descriptionOf(fixture("fickle"), "create-fails"),
         "The CLAP plugin create-fails could not be created."},
        {"init fails", descriptionOf(fixture("fickle"), "init-fails"),
         "The CLAP plugin init-fails could not be created."},
        {"process is missing", descriptionOf(fixture("fickle"), "lacks-process"),
         "The CLAP plugin lacks-process could not be created."},
        {"the library cannot be loaded", unloadable, "Could not load the CLAP plugin at " + fixture("init-fails")},
    };
    for (const auto& c : cases) {
        clearEvents();
        auto created = create(c.description);
        EXPECT_EQ(created.instance, nullptr) << c.why;
        EXPECT_EQ(created.error, c.error) << c.why;
        // Every failure, whether at load, lookup, create, init or a missing process, leaves the
        // library unmapped.
        EXPECT_FALSE(isLoaded(c.description.fileOrIdentifier)) << c.why;
    }
}

TEST_F(ClapPluginFormatTest, aPluginWhoseInitFailsIsDestroyedBeforeTheLibraryCloses)
{
    create(descriptionOf(fixture("fickle"), "init-fails"));

    // A plug-in whose init failed is still destroyed.
    EXPECT_EQ(eventsStartingWith("init-fails:"),
              (std::vector<std::string>{"init-fails:create host=Harmova/Orvane/1.0 v1.2.10", "init-fails:init",
                                        "init-fails:destroy"}));
    const auto all = events();
    // The library's deinit and unload are the last two events, after the plug-in's destroy.
    EXPECT_EQ(all.back(), "fickle:unloaded");
    EXPECT_EQ(all[all.size() - 2], "fickle:entry.deinit");
}

TEST_F(ClapPluginFormatTest, theFirstMatchingDescriptorWinsAndOnlyTheIdHashIsCompared)
{
    auto description = descriptionOf(fixture("trio"), "Trio C");
    // The name and manufacturer no longer match, but creation still finds Trio C because only the
    // id hash is compared.
    description.name = "Renamed";
    description.manufacturerName = "Someone else";

    auto created = create(description);

    ASSERT_NE(created.instance, nullptr);
    EXPECT_EQ(eventsStartingWith("trio.c:create").size(), 1u);
    // The instance reports the name from the description it was given, not the descriptor's name.
    EXPECT_EQ(created.instance->getName(), "Renamed");
}
}  // namespace
