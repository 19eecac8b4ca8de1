// Telling whether the applications folders changed without listing them, and
// the desktop-entry index that is read again only when they did.
#include "platform/FolderStamps.h"
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/time.h>

namespace {

// The default content is the smallest application desktop entry; a failed open ends only this
// helper, through ASSERT_TRUE.
void writeFile(const QString& path, const QByteArray& content = "[Desktop Entry]\nType=Application\nName=X\nExec=x\n")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Folder times an hour in the past, so that any change made now gives a new
// time even on a file system with coarse time stamps.
void backdate(const QStringList& folders)
{
    // utimes takes the access time and then the modification time; both are set one hour back,
    // with zero microseconds.
    const timeval past[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const QString& folder : folders)
        ::utimes(QFile::encodeName(folder).constData(), past);
}

// An environment variable set for one scope.
struct ScopedEnv {
    // The old value and whether the variable was set at all are saved before it is overwritten, so
    // the destructor can tell unset apart from set-to-empty.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Only the pointer is kept, so the name's storage must outlive the object; string literals, as
    // used here, do.
    const char* m_name;
    QByteArray m_old;
    bool m_was;
};

}  // namespace

TEST(FolderStamps, SeeEveryChangeThatAddsRemovesOrRenamesAnEntry)
{
    struct Case {
        const char* why;
        std::function<void(const QString& top, const QString& sub)> change;
        bool changed;
    };
    // Each case gives a reason, a change to apply to the fresh tree, and whether the stamps should
    // then report a change.
    const Case cases[] = {
        {"nothing happened", [](const QString&, const QString&) {}, false},
        {"an entry added", [](const QString& top, const QString&) { writeFile(top + "/new.desktop"); }, true},
        {"an entry added in a sub-folder", [](const QString&, const QString& sub) { writeFile(sub + "/new.desktop"); },
         true},
        {"an entry removed", [](const QString& top, const QString&) { QFile::remove(top + "/old.desktop"); }, true},
        {"an entry renamed",
         [](const QString& top, const QString&) { QFile::rename(top + "/old.desktop", top + "/renamed.desktop"); },
         true},
        {"a new sub-folder", [](const QString& top, const QString&) { QDir().mkpath(top + "/extra"); }, true},
        {"a folder that was missing appears",
         [](const QString& top, const QString&) { QDir().mkpath(top + "/../missing/applications"); }, true},
    };
    // Every case builds its own temporary tree, so one case's change cannot show up in the next.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString top = dir.filePath("share/applications");
        const QString sub = top + "/kde";
        const QString missing = dir.filePath("share/missing/applications");
        writeFile(top + "/old.desktop");
        writeFile(sub + "/sub.desktop");
        // Only the folders that exist are backdated; the missing folder has no time to set yet.
        backdate({top, sub});
        const QStringList folders{top, missing};
        // Only the top folder and the missing folder are listed, so the sub-folder case shows that
        // changes below a listed folder are still seen.
        const FolderStamps stamps(folders);
        // Right after the stamps are taken, nothing may count as changed; otherwise the case's
        // result would mean nothing.
        ASSERT_TRUE(stamps.unchanged(folders)) << c.why;
        c.change(top, sub);
        // The result is compared as "changed", the opposite of what unchanged() returns.
        EXPECT_EQ(!stamps.unchanged(folders), c.changed) << c.why;
    }

    QTemporaryDir dir;
    const FolderStamps stamps({dir.filePath("a")});
    // Stamps taken for folder a report a change when asked about folder b, even though neither
    // exists.
    EXPECT_FALSE(stamps.unchanged({dir.filePath("b")})) << "other folders are other folders";
}

TEST(DesktopEntries, TheCurrentIndexIsReadAgainOnlyWhenItsFoldersChange)
{
    QTemporaryDir dir;
    const QString apps = dir.filePath("data/applications");
    writeFile(apps + "/org.example.One.desktop");
    backdate({apps});
    // XDG_DATA_HOME points to a folder that does not exist, and XDG_DATA_DIRS to dir/data, so the
    // only applications folder that exists is data/applications.
    const ScopedEnv home("XDG_DATA_HOME", QFile::encodeName(dir.filePath("home")));
    const ScopedEnv data("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("data")));

    const auto first = DesktopEntries::current();
    EXPECT_TRUE(first->entry("org.example.One"));
    // With the folders unchanged, current() returns the same shared index object instead of
    // reading a new one.
    EXPECT_EQ(DesktopEntries::current(), first) << "unchanged folders: the same index";

    // The new file moves the backdated folder's time, so the next current() reads a new index that
    // includes it.
    writeFile(apps + "/org.example.Two.desktop");
    const auto second = DesktopEntries::current();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->entry("org.example.Two"));
}
