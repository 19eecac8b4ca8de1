// The running-application list: filtering, helper process ids, name order and
// the demonstration list, over a made-up platform; then once on this machine.
#include "engine/RunningAppList.h"

#include "platform/LinuxApplications.h"
#include "platform/RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>

namespace {

// Stands in for the platform. It serves a fixed snapshot, a table of installed entries keyed by id
// and a single environment value. It also counts snapshot reads and records every lookup, so tests
// can tell which sources `runningApps` consulted.
class FakePlatform : public ApplicationPlatform {
public:
    QList<RunningApplication> snapshot;
    QHash<QString, InstalledApplication> installed;
    // Answered only for the demonstration variable's name. `std::nullopt` means unset; an empty
    // string means set but empty, and the table treats both the same.
    std::optional<QString> demoVariable;
    // The demonstration tests expect 0 here when the variable selects the demonstration list, and
    // exactly 1 when it does not.
    int snapshotReads = 0;
    // Every id passed to `installedApplication`, in call order, as received, duplicates included.
    QStringList lookups;

    QList<RunningApplication> runningApplications() override
    {
        ++snapshotReads;
        return snapshot;
    }
    // The id is recorded before the search, so ids with no installed entry also show up in
    // `lookups`.
    std::optional<InstalledApplication> installedApplication(const QString& bundleId) override
    {
        lookups << bundleId;
        const auto found = installed.constFind(bundleId);
        if (found == installed.cend())
            return std::nullopt;
        return *found;
    }
    std::optional<QString> environmentValue(const QString& name) override
    {
        // Every other variable name reads as unset.
        return name == u"LUDWELL_DEMO_APPS" ? demoVariable : std::nullopt;
    }
};

// Builds one snapshot entry with a null icon. `regular` defaults to true, so a plain call makes an
// application the list can show, provided its pid is at least 1 and it has both a name and an id.
RunningApplication app(std::int64_t pid, std::optional<QString> bundleId, std::optional<QString> name,
                       bool regular = true)
{
    return RunningApplication{pid, regular, std::move(bundleId), std::move(name), QIcon()};
}

// A process that is not regular, so it is never listed itself. Its pid joins the pids of a listed
// application only when its id matches that application's id.
RunningApplication helper(std::int64_t pid, QString bundleId)
{
    return app(pid, std::move(bundleId), QStringLiteral("helper"), false);
}

// One expected record: `pid` is the record's own process, and `pids` is every process gathered
// under it.
struct Listed {
    std::int64_t pid;
    QList<std::int64_t> pids;  // compared as a set
    QString name;
    QString bundleId;
};

struct ListCase {
    const char* why;
    QList<RunningApplication> snapshot;
    QList<Listed> expected;
};

// Gtest finds this overload next to the parameter type and prints the `why` text in failure
// messages instead of raw bytes.
void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.why;
}

class RunningAppsCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(RunningAppsCases, ListsTheRoutableApplications)
{
    FakePlatform platform;
    platform.snapshot = GetParam().snapshot;
    const QList<RunningApp> apps = RunningAppList::runningApps(platform);

    // Asserting the size first stops the loop from indexing past the shorter list. Records must
    // come in exactly the expected order.
    ASSERT_EQ(apps.size(), GetParam().expected.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const Listed& want = GetParam().expected[i];
        SCOPED_TRACE(want.name.toStdString());
        EXPECT_EQ(apps[i].pid, want.pid);
        EXPECT_EQ(apps[i].name, want.name);
        EXPECT_EQ(apps[i].bundleId, want.bundleId);
        auto got = apps[i].pids;
        auto expectedPids = want.pids;
        // Sorting both copies makes the gathered pid order irrelevant, which is what "compared as
        // a set" in `Listed` relies on.
        std::sort(got.begin(), got.end());
        std::sort(expectedPids.begin(), expectedPids.end());
        EXPECT_EQ(got, expectedPids);
    }
}

// The same visible name in precomposed and in decomposed form. The table expects them to compare
// equal, so they keep their snapshot order (51 before 50).
const QString kAlphaComposed = QStringLiteral("\u00c9cole");
const QString kAlphaDecomposed = QStringLiteral("E\u0301cole");

// Each case feeds a snapshot and expects the listed records. Own programs are dropped by a
// case-sensitive prefix, even without a following dot (12 goes), while the mixed-case id and the
// id merely containing the text stay. A helper joins by an equal id or the id plus a dot, and this
// includes the helper with pid 0. U+FF21 sorts before U+1F600 because code points are compared; by
// UTF-16 units the leading surrogate 0xD83D would come first.
INSTANTIATE_TEST_SUITE_P(
    Table, RunningAppsCases,
    ::testing::Values(
        ListCase{"own programs are never listed, with or without a following dot; the text elsewhere is fine",
                 {app(10, "com.orvane.harmova", "Harmova"), app(11, "com.orvane.harmova.ui", "Panel"),
                  app(12, "com.orvane.harmovaextra", "Extra"), app(13, "org.example.com.orvane.harmova", "Other"),
                  app(14, "Com.Orvane.Harmova", "Cased")},
                 {{14, {14}, "Cased", "Com.Orvane.Harmova"}, {13, {13}, "Other", "org.example.com.orvane.harmova"}}},
        ListCase{"helpers join the pids by equal id or id plus dot, never by a longer word",
                 {app(10, "com.example.app", "App"), helper(11, "com.example.app.agent"),
                  helper(12, "com.example.application"), helper(13, "com.example.app"),
                  app(14, std::nullopt, "No id", false), helper(0, "com.example.app.zero")},
                 {{10, {10, 11, 13, 0}, "App", "com.example.app"}}},
        ListCase{"two regular instances give two records sharing every pid",
                 {app(20, "com.example.app", "App"), helper(21, "com.example.app.helper"),
                  app(22, "com.example.app", "App")},
                 {{20, {20, 21, 22}, "App", "com.example.app"}, {22, {20, 21, 22}, "App", "com.example.app"}}},
        ListCase{"not regular, pid below 1, no name or no bundle id: left out",
                 {app(30, "com.example.bg", "Background", false), app(0, "com.example.zero", "Zero"),
                  app(-5, "com.example.neg", "Negative"), app(31, "com.example.anon", std::nullopt),
                  app(32, std::nullopt, "Anonymous"), app(33, "com.example.ok", "Ok")},
                 {{33, {33}, "Ok", "com.example.ok"}}},
        ListCase{"a pid seen twice in the snapshot is gathered once",
                 {app(40, "com.example.app", "App"), helper(41, "com.example.app.x"), helper(41, "com.example.app.x")},
                 {{40, {40, 41}, "App", "com.example.app"}}},
        ListCase{
            "case-insensitive names keep snapshot order; alpha before Beta",
            {app(3, "com.example.b", "Beta"), app(1, "com.example.a1", "alpha"), app(2, "com.example.a2", "Alpha")},
            {{1, {1}, "alpha", "com.example.a1"},
             {2, {2}, "Alpha", "com.example.a2"},
             {3, {3}, "Beta", "com.example.b"}}},
        ListCase{"canonically equivalent names are equal and keep snapshot order",
                 {app(51, "com.example.d", kAlphaDecomposed), app(50, "com.example.c", kAlphaComposed),
                  app(52, "com.example.z", "zeta")},
                 // "z" (U+007A) sorts before the composed "é" (U+00E9).
                 {{52, {52}, "zeta", "com.example.z"},
                  {51, {51}, kAlphaDecomposed, "com.example.d"},
                  {50, {50}, kAlphaComposed, "com.example.c"}}},
        ListCase{"order is by code point, not by UTF-16 unit",
                 {app(61, "com.example.emoji", QStringLiteral("\U0001F600 Smile")),
                  app(60, "com.example.wide", QStringLiteral("\uFF21 Wide"))},
                 {{60, {60}, QStringLiteral("\uFF21 Wide"), "com.example.wide"},
                  {61, {61}, QStringLiteral("\U0001F600 Smile"), "com.example.emoji"}}},
        ListCase{"nothing running: empty list", {}, {}}));

// Each record carries its own application's icon. The plain application's null icon stays null, so
// icons are neither shared between records nor filled in.
TEST(RunningAppList, KeepsTheIconOfTheApplication)
{
    FakePlatform platform;
    // A filled, non-empty image gives a non-null icon to tell apart from the null one.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    RunningApplication a = app(5, "com.example.icon", "Icon");
    a.icon = QIcon(QPixmap::fromImage(image));
    platform.snapshot = {a, app(6, "com.example.plain", "Plain")};
    const auto apps = RunningAppList::runningApps(platform);
    ASSERT_EQ(apps.size(), 2);
    EXPECT_FALSE(apps[0].icon.isNull());
    EXPECT_TRUE(apps[1].icon.isNull());
}

struct DemoCase {
    const char* why;
    // Unset and empty are distinct values here; the table expects both to fall back to the running
    // list.
    std::optional<QString> variable;
    std::optional<QList<Listed>> expected;  // nothing: the running list is used
};

void PrintTo(const DemoCase& c, std::ostream* os)
{
    *os << c.why;
}

class DemoAppsCases : public ::testing::TestWithParam<DemoCase> {};

// The snapshot holds one running application and four installed entries are known. Only the
// demonstration variable changes between cases.
TEST_P(DemoAppsCases, ReplacesTheRunningList)
{
    FakePlatform platform;
    platform.snapshot = {app(7, "com.example.running", "Running")};
    platform.installed.insert("com.example.one", {"/apps/one.desktop", "One", QIcon()});
    platform.installed.insert("com.example.two", {"/apps/two.desktop", "Two", QIcon()});
    // This name contains ".app" twice; the table expects every occurrence removed, giving "My
    // Tool".
    platform.installed.insert("com.example.tool", {"/apps/tool.desktop", "My.app Tool.app", QIcon()});
    // An own-program id is installed here, to show the demonstration list does not drop it as the
    // running list would.
    platform.installed.insert("com.orvane.harmova.demo", {"/apps/h.desktop", "Harmova", QIcon()});
    platform.demoVariable = GetParam().variable;

    const QList<RunningApp> apps = RunningAppList::runningApps(platform);
    if (!GetParam().expected) {
        EXPECT_EQ(platform.snapshotReads, 1);
        ASSERT_EQ(apps.size(), 1);
        EXPECT_EQ(apps[0].pid, 7);
        // `demoApps` reports no list for both unset and empty, and that is what sends
        // `runningApps` to the snapshot.
        EXPECT_FALSE(RunningAppList::demoApps(platform).has_value());
        return;
    }
    EXPECT_EQ(platform.snapshotReads, 0) << "the running applications must not be consulted";
    const QList<Listed>& expected = *GetParam().expected;
    ASSERT_EQ(apps.size(), expected.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        EXPECT_EQ(apps[i].pid, expected[i].pid);
        // The pids are compared in order here, since each demonstration record carries only its
        // own number.
        EXPECT_EQ(apps[i].pids, expected[i].pids);
        EXPECT_EQ(apps[i].name, expected[i].name);
        EXPECT_EQ(apps[i].bundleId, expected[i].bundleId);
    }
}

// The variable is split on commas and empty pieces are dropped. Each remaining piece gets 1000
// plus its position, counted from 1. A piece with no installed entry is skipped but still uses its
// number: "none,two" yields Two as 1002. The untrimmed " com.example.one" finds nothing, so the
// second piece appears as 1002.
INSTANTIATE_TEST_SUITE_P(
    Table, DemoAppsCases,
    ::testing::Values(
        DemoCase{"unset: the running applications", std::nullopt, std::nullopt},
        DemoCase{"empty: the running applications", QString(""), std::nullopt},
        DemoCase{"only a comma: empty list", QString(","), QList<Listed>{}},
        DemoCase{"nothing installed: empty list", QString("com.example.none"), QList<Listed>{}},
        DemoCase{"empty pieces are dropped before numbering", QString(",com.example.one,,com.example.two,"),
                 QList<Listed>{{1001, {1001}, "One", "com.example.one"}, {1002, {1002}, "Two", "com.example.two"}}},
        DemoCase{"a missing piece keeps its number used", QString("com.example.none,com.example.two"),
                 QList<Listed>{{1002, {1002}, "Two", "com.example.two"}}},
        DemoCase{"variable order, not sorted, own programs included",
                 QString("com.example.two,com.orvane.harmova.demo,com.example.one"),
                 QList<Listed>{{1001, {1001}, "Two", "com.example.two"},
                               {1002, {1002}, "Harmova", "com.orvane.harmova.demo"},
                               {1003, {1003}, "One", "com.example.one"}}},
        DemoCase{"every .app is removed from the name", QString("com.example.tool"),
                 QList<Listed>{{1001, {1001}, "My Tool", "com.example.tool"}}},
        DemoCase{"pieces are not trimmed", QString(" com.example.one,com.example.one"),
                 QList<Listed>{{1002, {1002}, "One", "com.example.one"}}}));

TEST(RunningAppList, DemoLookupGetsThePiecesUntrimmed)
{
    FakePlatform platform;
    platform.demoVariable = QStringLiteral(" a ,b");
    // The result is ignored; only the ids handed to the lookup matter here.
    RunningAppList::demoApps(platform);
    EXPECT_EQ(platform.lookups, (QStringList{" a ", "b"}));
}

// --- On this machine: a desktop entry, a process launched as it, and the list.

class EnvironmentOverride {
public:
    // Sets a process environment variable for the object's lifetime. `m_wasSet` is read before
    // overwriting because `qgetenv` returns an empty value both for unset and for set-but-empty.
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // Restores the earlier state: the old value if one was set, otherwise the variable is removed.
    ~EnvironmentOverride()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Writes a desktop entry under a temporary data home and starts a shell that carries the launch
// variables. It then polls the real list until the entry's record gathers two pids.
TEST(RunningAppListOnThisMachine, ListsAProcessLaunchedAsADesktopEntry)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    // The entry goes in `applications/` under the data home, because `XDG_DATA_HOME` is pointed at
    // this directory below.
    ASSERT_TRUE(QDir(dataHome.path()).mkpath("applications"));
    const QString iconPath = dataHome.filePath("player.png");
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(iconPath));
    // The file name without its extension is the id the test searches for: org.example.TestPlayer.
    const QString entryPath = dataHome.filePath("applications/org.example.TestPlayer.desktop");
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Exec names a program that is never run, since the entry is only read. Icon is an absolute
    // path, so the record's icon must load from the PNG saved above.
    entry.write("[Desktop Entry]\nType=Application\nName=Test Player\nExec=test-player-not-installed %U\nIcon=" +
                iconPath.toUtf8() + "\n");
    entry.close();

    EnvironmentOverride home("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // Set to empty so the running list is used, as the demonstration table shows for an empty
    // value.
    EnvironmentOverride demo("LUDWELL_DEMO_APPS", "");

    // The launcher records the entry and the pid it started; the started
    // program forks a helper that inherits the record.
    QProcess launched;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GIO_LAUNCHED_DESKTOP_FILE", entryPath);
    launched.setProcessEnvironment(env);
    // `$$` is the shell's pid. The background sleep inherits both variables as the forked helper.
    // `exec` keeps the shell's pid for the second sleep, so `processId()` equals the recorded pid.
    // Twenty seconds limits how long either process can outlive a failed test.
    launched.start("/bin/sh", {"-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; sleep 20 & exec sleep 20"});
    ASSERT_TRUE(launched.waitForStarted());
    const std::int64_t pid = launched.processId();

    std::optional<RunningApp> found;
    // Up to 100 tries, 50 ms apart (about 5 s). `found` is cleared on each try, so only the latest
    // list counts, and the loop ends once the helper has joined.
    for (int attempt = 0; attempt < 100 && !(found && found->pids.size() == 2); ++attempt) {
        QThread::msleep(50);
        found.reset();
        for (const RunningApp& a : RunningAppList::runningApps()) {
            if (a.bundleId == u"org.example.TestPlayer")
                found = a;
        }
    }
    // The helper is killed before any assertion, because a failing `ASSERT` returns from the test
    // and would otherwise leave it running. The launched process itself is killed just below.
    if (found) {
        for (const std::int64_t started : found->pids) {
            if (started != pid)
                ::kill(pid_t(started), SIGKILL);  // the helper we forked above
        }
    }
    launched.kill();
    launched.waitForFinished();

    // Checked only after cleanup, so a failure here leaves no process behind.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, pid);
    EXPECT_EQ(found->name, "Test Player");
    EXPECT_TRUE(found->pids.contains(pid));
    EXPECT_EQ(found->pids.size(), 2) << "the forked helper joins the application's pids";
    EXPECT_FALSE(found->icon.isNull());

    // The demonstration list finds the same entry by its id.
    EnvironmentOverride demoSet("LUDWELL_DEMO_APPS", "org.example.Missing,org.example.TestPlayer");
    // `demoSet` overrides the empty value set earlier; the destructors run in reverse order and
    // restore both. The missing id uses number 1001, so the entry gets 1002.
    const QList<RunningApp> demoApps = RunningAppList::runningApps();
    ASSERT_EQ(demoApps.size(), 1);
    EXPECT_EQ(demoApps[0].pid, 1002);
    EXPECT_EQ(demoApps[0].pids, (QList<std::int64_t>{1002}));
    EXPECT_EQ(demoApps[0].name, "Test Player");
    EXPECT_EQ(demoApps[0].bundleId, "org.example.TestPlayer");
    EXPECT_FALSE(demoApps[0].icon.isNull());
}

}  // namespace
