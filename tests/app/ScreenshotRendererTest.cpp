// The renderer's pieces that need no engine: frame file names, the timer
// interval, the output folder, and writing one screen (refit, 2x pixels,
// nothing left behind on failure). The whole runs are covered end to end.
#include "app/ScreenshotRenderer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

namespace {

// The counter is zero-padded to four digits, and a longer counter keeps all its digits: 7 gives
// "apps-0007.png", 10000 gives "main-10000.png".
TEST(ScreenshotRendererTest, FrameNamesHaveAtLeastFourDigits)
{
    const struct {
        const char* name;
        std::int64_t counter;
        const char* expected;
    } cases[] = {
        {"main", 0, "main-0000.png"},      {"apps", 7, "apps-0007.png"},          {"main", 9999, "main-9999.png"},
        {"main", 10000, "main-10000.png"}, {"apps", 1234567, "apps-1234567.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenshotRenderer::frameFileName(c.name, c.counter), c.expected) << c.counter;
}

// The interval is 1000 / fps, truncated: 30 fps gives 33.3, so 33. At 1e9 fps it falls below one
// millisecond and becomes 0. At 1e-300 fps it would be about 1e303 ms, which must clamp to INT_MAX
// instead of overflowing the int.
TEST(ScreenshotRendererTest, FrameIntervalIsOneOverTheRateWithinWhatATimerCanWait)
{
    EXPECT_EQ(ScreenshotRenderer::frameIntervalMs(10), 100);
    EXPECT_EQ(ScreenshotRenderer::frameIntervalMs(30), 33);
    EXPECT_EQ(ScreenshotRenderer::frameIntervalMs(0.5), 2000);
    EXPECT_EQ(ScreenshotRenderer::frameIntervalMs(1e9), 0);  // as fast as the loop goes
    EXPECT_EQ(ScreenshotRenderer::frameIntervalMs(1e-300), INT_MAX);  // no overflow
}

// A relative folder is made absolute against the current directory. A trailing slash is dropped,
// and ".." is collapsed: "/tmp/x/../shots" becomes "/tmp/shots".
TEST(ScreenshotRendererTest, OutputFolderIsAbsoluteAgainstTheWorkingDirectory)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(ScreenshotRenderer::outputFolder("out"), cwd + "/out");
    EXPECT_EQ(ScreenshotRenderer::outputFolder("out/"), cwd + "/out");
    EXPECT_EQ(ScreenshotRenderer::outputFolder("/tmp/x/../shots"), "/tmp/shots");
}

// Each test gets its own fresh temporary folder, and path names a file inside it.
class ShotWriteTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ShotWriteTest, AFittedScreenIsRefittedBeforeTheWriteAndDrawnAtTwiceItsSize)
{
    auto* label = new QLabel(QStringLiteral("short"));
    // A nullopt size means the shot fits its content. The text grows only after makeShot, so a
    // picture at twice the new size hint shows that write refits at write time rather than using
    // the size from creation.
    const auto shot = ScreenshotRenderer::makeShot(QStringLiteral("apps"), label, std::nullopt);
    label->setText(QStringLiteral("a much longer text than at the start"));
    const QSize fitting = label->sizeHint();

    ASSERT_TRUE(ScreenshotRenderer::write(shot, path("apps.png")));
    EXPECT_EQ(QImage(path("apps.png")).size(), fitting * 2);
}

TEST_F(ShotWriteTest, ThePanelScreensKeepTheirGivenSize)
{
    auto* label = new QLabel(QStringLiteral("tiny"));
    // A given size wins over the small label's own hint and is simply doubled: 360x760 becomes
    // 720x1520.
    const auto shot = ScreenshotRenderer::makeShot(QStringLiteral("main"), label, QSize(360, 760));
    ASSERT_TRUE(ScreenshotRenderer::write(shot, path("main.png")));
    EXPECT_EQ(QImage(path("main.png")).size(), QSize(720, 1520));
}

TEST_F(ShotWriteTest, AReplacedFileHoldsTheNewPicture)
{
    // A file that is not a picture already sits at the target. The picture loading afterwards
    // proves write replaced its contents.
    QFile old(path("apps.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();
    const auto shot =
        ScreenshotRenderer::makeShot(QStringLiteral("apps"), new QLabel(QStringLiteral("x")), std::nullopt);
    ASSERT_TRUE(ScreenshotRenderer::write(shot, path("apps.png")));
    EXPECT_FALSE(QImage(path("apps.png")).isNull());
}

TEST_F(ShotWriteTest, FailuresWriteNoFile)
{
    // A view with no size at all.
    auto* empty = new QWidget;
    // A bare QWidget has no content and no layout, so there is nothing to draw. write reports
    // failure and leaves no file.
    const auto nothing = ScreenshotRenderer::makeShot(QStringLiteral("sources"), empty, std::nullopt);
    EXPECT_FALSE(ScreenshotRenderer::write(nothing, path("sources.png")));
    EXPECT_FALSE(QFile::exists(path("sources.png")));

    // A folder that does not exist.
    const auto shot =
        ScreenshotRenderer::makeShot(QStringLiteral("picker"), new QLabel(QStringLiteral("x")), std::nullopt);
    // write does not create the missing subfolder. The check after it shows that the temporary
    // folder holds no entries at all, not even a stray or partial file.
    EXPECT_FALSE(ScreenshotRenderer::write(shot, path("missing/picker.png")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
