// Which application a Linux process belongs to: systemd unit names, desktop
// entries, the ownership rules, and the /proc reading over a made-up tree.
#include "platform/LinuxApplications.h"
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// extra is added after the Exec line, inside the same [Desktop Entry] group.
QByteArray entryText(const QByteArray& name, const QByteArray& exec, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

struct UnitCase {
    const char* unit;
    const char* appId;
};

class UnitNames : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitNames, GiveTheApplicationId)
{
    // The unit name is passed straight to appIdOfUnit, and an empty expected id means the unit
    // belongs to no application.
    EXPECT_EQ(LinuxApplications::appIdOfUnit(GetParam().unit), QString::fromUtf8(GetParam().appId));
}

// The table covers scopes with a launcher word and a trailing number, services with and without an
// instance after @, an escaped \x2d that turns into a dash, and a slice; app.slice, units without
// the app- prefix, an empty id and other unit types such as mount give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitNames,
    ::testing::Values(UnitCase{"app-gnome-org.gnome.Terminal-4711.scope", "org.gnome.Terminal"},
                      UnitCase{"app-flatpak-org.mozilla.firefox-1234.scope", "org.mozilla.firefox"},
                      UnitCase{"app-org.example.Player@abc.service", "org.example.Player"},
                      UnitCase{"app-kde-org.example.Player.service", "org.example.Player"},
                      UnitCase{"app-gnome-my\\x2dplayer-99.scope", "my-player"},
                      UnitCase{"app-org.gnome.Terminal.slice", "org.gnome.Terminal"}, UnitCase{"app.slice", ""},
                      UnitCase{"session.slice", ""}, UnitCase{"app-.scope", ""}, UnitCase{"app-x.mount", ""},
                      UnitCase{"org.gnome.Shell@wayland.service", ""}));

class DesktopEntryIndex : public ::testing::Test {
protected:
    // Home is listed before system in every test. Player is defined in both folders with different
    // names, Gone is hidden only in home, two entries share the program "shared", and the rest
    // cover a quoted path, an interpreter, a terminal program, a Link entry, a sub-folder, and a
    // localised name next to an action's Name.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath("home/applications");
        system = dir.filePath("system/applications");
        writeFile(home + "/org.example.Player.desktop", entryText("Home Player", "env LANG=C player --x %U"));
        writeFile(system + "/org.example.Player.desktop", entryText("System Player", "player"));
        writeFile(system + "/org.example.Gone.desktop", entryText("Gone", "gone"));
        writeFile(home + "/org.example.Gone.desktop", entryText("Gone", "gone", "Hidden=true\n"));
        writeFile(system + "/org.example.Quoted.desktop",
                  entryText("Quoted", "\"/opt/My Apps/quoted tool\" --arg", "Icon=quoted\n"));
        writeFile(system + "/a.desktop", entryText("A", "shared"));
        writeFile(system + "/b.desktop", entryText("B", "shared"));
        writeFile(system + "/py.desktop", entryText("Py", "python3 /opt/py/main.py"));
        writeFile(system + "/vim.desktop", entryText("Vim", "vim %F", "Terminal=true\n"));
        writeFile(system + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=http://x\n");
        writeFile(system + "/kde/sub.desktop", entryText("Sub", "sub"));
        writeFile(system + "/local.desktop",
                  "[Desktop Entry]\nType=Application\nName=Local\nName[de]=Lokal\nExec=local\n"
                  "[Desktop Action new]\nName=Wrong\n");
    }

    QTemporaryDir dir;
    QString home;
    QString system;
};

TEST_F(DesktopEntryIndex, EarlierFoldersWinAndHiddenEntriesHide)
{
    const DesktopEntries entries({home, system});
    ASSERT_TRUE(entries.entry("org.example.Player"));
    EXPECT_EQ(entries.entry("org.example.Player")->name, "Home Player");
    EXPECT_EQ(entries.entry("org.example.Player.desktop")->name, "Home Player") << "the file id form is accepted";
    // Gone is visible in system, but the Hidden=true copy in the earlier home folder hides it
    // completely.
    EXPECT_FALSE(entries.entry("org.example.Gone"));
    EXPECT_FALSE(entries.entry("link")) << "only applications";
    EXPECT_EQ(entries.entry("local")->name, "Local") << "an action's Name does not replace the entry's";
    EXPECT_TRUE(entries.entry("kde-sub")) << "sub-folders join the id with a dash";
}

TEST_F(DesktopEntryIndex, FindsEntriesByTheirProgram)
{
    const DesktopEntries entries({home, system});
    // From "env LANG=C player --x %U", the env word and the assignment are skipped, so the program
    // is "player".
    EXPECT_EQ(entries.idForExecutable("player"), "org.example.Player") << "env and assignments are skipped";
    // The Exec line quotes a path that contains blanks, and the lookup matches on the program's
    // file name "quoted tool".
    EXPECT_EQ(entries.idForExecutable("quoted tool"), "org.example.Quoted");
    EXPECT_FALSE(entries.idForExecutable("shared")) << "claimed by two entries";
    EXPECT_FALSE(entries.idForExecutable("python3")) << "an interpreter says nothing";
    EXPECT_FALSE(entries.idForExecutable("vim")) << "terminal programs are not applications of their own";
    // A path inside a known folder's sub-folder gives the dash-joined id; a path outside every
    // folder gives the file name without .desktop.
    EXPECT_EQ(entries.idForPath(system + "/kde/sub.desktop"), "kde-sub");
    EXPECT_EQ(entries.idForPath("/elsewhere/org.example.X.desktop"), "org.example.X");
}

TEST_F(DesktopEntryIndex, UsesTheUsersLanguage)
{
    // LC_ALL is changed only while the index is built, so the name's language is fixed when the
    // entries are read.
    const QByteArray old = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    const DesktopEntries entries({home, system});
    qputenv("LC_ALL", old);
    EXPECT_EQ(entries.entry("local")->name, "Lokal");
}

// The ownership rules over made-up process facts.
LinuxApplications::ProcessFacts process(std::int64_t pid, std::int64_t parent)
{
    LinuxApplications::ProcessFacts f;
    f.pid = pid;
    f.parentPid = parent;
    return f;
}

TEST_F(DesktopEntryIndex, DecidesOwnerAndMainProcess)
{
    const DesktopEntries entries({home, system});
    const QString launchedFile = home + "/org.example.Player.desktop";

    // Expected: 100 and 101 come from Player's launch record, 102 runs Quoted's program, 200 is in
    // Quoted's unit, and 300 has a flatpak id that wins over its unit id. 400 is a plain shell
    // that no one claims, and 500 runs "player" from that shell.
    auto launched = process(100, 1);
    launched.launchedDesktopFile = launchedFile;
    launched.launchedPid = 100;
    launched.executable = "player-bin";
    auto child = process(101, 100);  // inherited the launch record
    child.launchedDesktopFile = launchedFile;
    child.launchedPid = 100;
    child.commandName = "player-helper";
    auto grandchildOther = process(102, 101);  // started from inside, runs another app's program
    grandchildOther.launchedDesktopFile = launchedFile;
    grandchildOther.launchedPid = 100;
    grandchildOther.executable = "quoted tool";
    auto inUnit = process(200, 1);
    inUnit.unitAppId = "org.example.Quoted";
    auto flatpak = process(300, 1);
    flatpak.flatpakId = "org.example.Boxed";
    flatpak.unitAppId = "org.example.Quoted";
    auto flatpakChild = process(301, 300);
    flatpakChild.flatpakId = "org.example.Boxed";
    auto stranger = process(400, 1);
    stranger.commandName = "bash";
    auto secondInstance = process(500, 400);  // started from a shell
    secondInstance.commandName = "player";

    // The proc root does not exist, so classify works only from the facts it is given.
    LinuxApplications platform(QStringLiteral("/nonexistent"));
    const QList<RunningApplication> snapshot = platform.classify(
        {launched, child, grandchildOther, inUnit, flatpak, flatpakChild, stranger, secondInstance}, entries);

    struct Want {
        std::int64_t pid;
        QString id;
        bool regular;
        std::optional<QString> name;
    };
    // regular is true for the process that starts an application and false for a child whose
    // parent already belongs to the same application; the flatpak app has no desktop entry, so its
    // name stays nullopt.
    const QList<Want> want{
        {100, "org.example.Player", true, "Home Player"}, {101, "org.example.Player", false, "Home Player"},
        {102, "org.example.Quoted", true, "Quoted"},      {200, "org.example.Quoted", true, "Quoted"},
        {300, "org.example.Boxed", true, std::nullopt},   {301, "org.example.Boxed", false, std::nullopt},
        {500, "org.example.Player", true, "Home Player"},
    };
    ASSERT_EQ(snapshot.size(), want.size()) << "a process no application claims is not in the snapshot";
    // The snapshot keeps the order of the input facts, with the unclaimed shell left out.
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].pid);
        EXPECT_EQ(snapshot[i].pid, want[i].pid);
        EXPECT_EQ(snapshot[i].bundleId, want[i].id);
        EXPECT_EQ(snapshot[i].regular, want[i].regular);
        EXPECT_EQ(snapshot[i].name, want[i].name);
    }
}

// Reading a made-up /proc: our own processes only, odd command names, garbage.
TEST_F(DesktopEntryIndex, ReadsAProcessTree)
{
    const QString proc = dir.filePath("proc");
    // Each fake process gets the four files that are read: stat, environ, cmdline and cgroup.
    auto makeProcess = [&](int pid, const QByteArray& stat, const QByteArray& environ, const QByteArray& cmdline,
                           const QByteArray& cgroup) {
        const QString p = proc + "/" + QString::number(pid);
        writeFile(p + "/stat", stat);
        writeFile(p + "/environ", environ);
        writeFile(p + "/cmdline", cmdline);
        writeFile(p + "/cgroup", cgroup);
    };
    const QByteArray tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 12345 0 0 0\n";  // starttime is the 22nd field
    // Process 10 has a launch record pointing at Player, and is named Player even though its unit
    // names another id. The cmdline length 20 counts 15 characters of the path, a NUL, "--x" and a
    // final NUL.
    makeProcess(10, "10 (player) S 1" + tail,
                QByteArray("GIO_LAUNCHED_DESKTOP_FILE=") + QFile::encodeName(home) +
                    "/org.example.Player.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=10\0",
                QByteArray("/usr/bin/player\0--x\0", 20), "0::/user.slice/app.slice/app-gnome-other-1.scope\n");
    // The command name "a) b (c)" contains parentheses and a blank, so the fields can only be
    // found after the last ")"; the parent is 10.
    makeProcess(11, "11 (a) b (c)) S 10" + tail, {}, QByteArray("/usr/lib/player/helper\0", 23),
                "0::/user.slice/app.slice/app-gnome-org.example.Player-1.scope\n");
    // sleep sits in a plain user slice with no application, so it is left out.
    makeProcess(12, "12 (sleep) S 1" + tail, {}, QByteArray("sleep\0", 6), "0::/user.slice\n");
    // Stat lines that are garbage or cut short must be skipped without failing the walk.
    makeProcess(13, "garbage", {}, {}, {});
    makeProcess(14, "14 (x) S", {}, {}, {});
    // self and sys are folders whose names are not numbers, so they are not processes.
    QDir().mkpath(proc + "/self");
    QDir().mkpath(proc + "/sys");

    // The second argument supplies the desktop-entry index that the walk uses.
    LinuxApplications platform(proc, [&] { return std::make_shared<const DesktopEntries>(QStringList{home, system}); });
    for (int round = 0; round < 2; ++round) {  // the second round answers from the per-process cache
        SCOPED_TRACE(round);
        const QList<RunningApplication> snapshot = platform.runningApplications();
        ASSERT_EQ(snapshot.size(), 2);
        EXPECT_EQ(snapshot[0].pid, 10);
        EXPECT_TRUE(snapshot[0].regular);
        EXPECT_EQ(snapshot[0].bundleId, "org.example.Player");
        EXPECT_EQ(snapshot[1].pid, 11);
        EXPECT_FALSE(snapshot[1].regular) << "its parent belongs to the same application";
        EXPECT_EQ(snapshot[1].bundleId, "org.example.Player");
    }

    // The installed application is found by id, with its display name and file path from the home
    // copy that wins; Gone is hidden, so it is not installed.
    const auto installed = platform.installedApplication("org.example.Player");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->displayName, "Home Player");
    EXPECT_EQ(installed->location, home + "/org.example.Player.desktop");
    EXPECT_FALSE(platform.installedApplication("org.example.Gone"));
}

// systemd moves a launched process into its application's unit a moment after
// it starts: a walk that saw the process before the move must not decide it
// for good, and what a later walk found stays found.
TEST_F(DesktopEntryIndex, FindsAUnitTheProcessWasMovedIntoAfterItWasFirstSeen)
{
    const QString proc = dir.filePath("proc");
    const QString p = proc + "/20";
    // The process first sits in a login session scope, which names no application.
    writeFile(p + "/stat", "20 (viewer) S 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 777 0 0 0\n");
    writeFile(p + "/cmdline", QByteArray("/opt/viewer/bin/viewer\0", 23));
    writeFile(p + "/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");

    LinuxApplications platform(proc, [&] { return std::make_shared<const DesktopEntries>(QStringList{home, system}); });
    EXPECT_TRUE(platform.runningApplications().isEmpty()) << "not in an application's unit yet";

    // The same process is now in Viewer's application unit, and every one of the six later walks
    // must report it.
    writeFile(p + "/cgroup", "0::/user.slice/app.slice/app-gnome-org.example.Viewer-20.scope\n");
    for (int walk = 0; walk < 6; ++walk) {
        SCOPED_TRACE(walk);
        const QList<RunningApplication> snapshot = platform.runningApplications();
        ASSERT_EQ(snapshot.size(), 1);
        EXPECT_EQ(snapshot[0].bundleId, "org.example.Viewer");
    }
}

// This test runs against the real /proc and checks only that the walk succeeds and that each
// result has a positive pid and an id.
TEST(LinuxApplicationsOnThisMachine, SeesOnlyOurOwnProcessesAndDoesNotFail)
{
    LinuxApplications platform;
    const QList<RunningApplication> snapshot = platform.runningApplications();
    for (const RunningApplication& app : snapshot) {
        EXPECT_GT(app.pid, 0);
        EXPECT_TRUE(app.bundleId.has_value());
        QFileInfo info("/proc/" + QString::number(app.pid));
        // A listed process may exit before this check runs, so ownership is compared only while
        // its /proc entry still exists.
        if (info.exists())
            EXPECT_EQ(info.ownerId(), ::getuid());
    }
}

}  // namespace
