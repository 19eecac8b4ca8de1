// The panel window: its settings, where it first appears, how a tab change
// refits it, and that closing only hides it.
#include "app/FloatingPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMargins>
#include <QPointer>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The panel takes over the content widget passed to it: the last check shows it becomes the
// panel's child, so the panel owns it and no test here deletes it separately.
TEST(FloatingPanelTest, IsAnAlwaysOnTopToolWindowOnBlackWithTheFixedSizesAndLimits)
{
    FloatingPanel panel(new QWidget);
    EXPECT_EQ(panel.size(), QSize(360, 760));
    EXPECT_EQ(panel.minimumSize(), QSize(340, 480));
    EXPECT_EQ(panel.maximumSize(), QSize(440, 1200));
    EXPECT_EQ(panel.windowType(), Qt::Tool);  // no taskbar entry
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(panel.autoFillBackground());
    EXPECT_EQ(panel.content()->parentWidget(), &panel);
}

TEST(FloatingPanelTest, FirstAppearsCentredOnThePrimaryScreensAvailableArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    FloatingPanel panel(new QWidget);
    // The expected rectangle is the 360 x 760 panel centred by hand: 180 and 380 are half its
    // width and height, taken from the centre of the primary screen's available area.
    EXPECT_EQ(panel.geometry().center(),
              QRect(area.x() + area.width() / 2 - 180, area.y() + area.height() / 2 - 380, 360, 760).center());
}

struct FirstCase {
    const char* why;
    std::optional<QRect> area;
    QRect expected;
};

class FirstGeometryTest : public ::testing::TestWithParam<FirstCase> {};

TEST_P(FirstGeometryTest, Centres360By760)
{
    // firstGeometry takes an optional area, so the case with no screen is tested without any
    // screen setup.
    EXPECT_EQ(FloatingPanel::firstGeometry(GetParam().area), GetParam().expected) << GetParam().why;
}

// Worked numbers: with no area the panel is centred in 1440 x 900, giving x = (1440 - 360) / 2 =
// 540 and y = (900 - 760) / 2 = 70. With the offset area, x = 100 + (1920 - 360) / 2 = 880 and y =
// 30 + (1050 - 760) / 2 = 175. A smaller area is not shrunk to: the halves go negative, giving -30
// and -80.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstGeometryTest,
    ::testing::Values(FirstCase{"no screen: the 1440 x 900 stand-in", std::nullopt, QRect(540, 70, 360, 760)},
                      FirstCase{"a screen's area with an offset", QRect(100, 30, 1920, 1050),
                                QRect(880, 175, 360, 760)},
                      FirstCase{"an area smaller than the panel", QRect(0, 0, 300, 600), QRect(-30, -80, 360, 760)}));

struct AreaCase {
    const char* why;
    QRect geometry;
    QMargins frame;
    std::optional<QRect> area;
    QRect expected;
};

class FittedToAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(FittedToAreaTest, ThePanelWithItsFrameLiesInsideTheArea)
{
    const AreaCase& c = GetParam();
    const QRect fitted = FloatingPanel::fittedToArea(c.geometry, c.frame, c.area);
    EXPECT_EQ(fitted, c.expected) << c.why;
    // Containment is checked only when the area is at least as wide as the panel plus its side
    // frame, because otherwise no position can hold it. The narrow case (360 wide in a 300 area)
    // skips this check.
    if (c.area && c.area->width() >= c.geometry.width() + c.frame.left() + c.frame.right())
        EXPECT_TRUE(c.area->contains(fitted.marginsAdded(c.frame))) << c.why;
}

// Frame margins around the client rectangle: 1 on each side and at the bottom, and 22 at the top
// for the title bar.
const QMargins kTitleBar{1, 22, 1, 1};

// Worked numbers with kTitleBar: firstGeometry of 720 x 450 gives (180, -155, 360, 760), so the
// top moves down to 22 and the height becomes 450 - 22 - 1 = 427. Below the bottom, y becomes 900
// - 1 - 760 = 139. Past the right edge, x becomes 1440 - 1 - 360 = 1079. On the second screen, y
// becomes 30 + 22 = 52.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittedToAreaTest,
    ::testing::Values(AreaCase{"inside already: unchanged", QRect(540, 70, 360, 760), kTitleBar, QRect(0, 0, 1440, 900),
                               QRect(540, 70, 360, 760)},
                      AreaCase{"1440 x 900 at twice the scale: shortened, title bar at the top",
                               FloatingPanel::firstGeometry(QRect(0, 0, 720, 450)), kTitleBar, QRect(0, 0, 720, 450),
                               QRect(180, 22, 360, 427)},
                      AreaCase{"1280 x 720 without a frame: shortened to the screen",
                               FloatingPanel::firstGeometry(QRect(0, 0, 1280, 720)), QMargins(), QRect(0, 0, 1280, 720),
                               QRect(460, 0, 360, 720)},
                      AreaCase{"below the bottom edge: moved up", QRect(100, 500, 360, 760), kTitleBar,
                               QRect(0, 0, 1440, 900), QRect(100, 139, 360, 760)},
                      AreaCase{"past the right edge: moved left, frame included", QRect(1200, 50, 360, 760), kTitleBar,
                               QRect(0, 0, 1440, 900), QRect(1079, 50, 360, 760)},
                      AreaCase{"above a second screen's area: moved down to it", QRect(1600, -40, 360, 760), kTitleBar,
                               QRect(1440, 30, 1920, 1050), QRect(1600, 52, 360, 760)},
                      AreaCase{"an area narrower than the panel: as wide as the area, from its left edge",
                               QRect(-30, 0, 360, 500), QMargins(), QRect(0, 0, 300, 600), QRect(0, 0, 300, 500)},
                      AreaCase{"no screen: unchanged", QRect(5000, -100, 360, 760), kTitleBar, std::nullopt,
                               QRect(5000, -100, 360, 760)}));

struct FitCase {
    const char* why;
    QRect geometry;
    std::optional<QRect> area;
    QRect expected;
};

class FitForTabTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitForTabTest, BackTo360WideKeepingHeightAndVerticalPosition)
{
    // fittedForTab sets the width back to 360 and keeps y and the height. It moves x left only
    // when the right edge would pass the area's right edge, and then only as far as the area's
    // left edge.
    EXPECT_EQ(FloatingPanel::fittedForTab(GetParam().geometry, GetParam().area), GetParam().expected) << GetParam().why;
}

// Worked numbers: 1300 + 360 passes 1440, so x = 1440 - 360 = 1080. For the narrow area, 100 + 300
// - 360 = 40 lies left of the area, so x is held at 100. On the second screen, 1440 + 1600 - 360 =
// 2680.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitForTabTest,
    ::testing::Values(FitCase{"wide panel in the middle only narrows", QRect(200, 50, 440, 900), QRect(0, 0, 1440, 900),
                              QRect(200, 50, 360, 900)},
                      FitCase{"right edge exactly on the area's edge stays", QRect(1080, 50, 360, 760),
                              QRect(0, 0, 1440, 900), QRect(1080, 50, 360, 760)},
                      FitCase{"crossing the right edge moves left just enough", QRect(1300, 40, 400, 700),
                              QRect(0, 0, 1440, 900), QRect(1080, 40, 360, 700)},
                      FitCase{"never past the area's left edge", QRect(150, 10, 440, 600), QRect(100, 0, 300, 900),
                              QRect(100, 10, 360, 600)},
                      FitCase{"area with an offset on a second screen", QRect(3000, 0, 360, 760),
                              QRect(1440, 0, 1600, 900), QRect(2680, 0, 360, 760)},
                      FitCase{"no screen: no move", QRect(5000, 20, 440, 760), std::nullopt,
                              QRect(5000, 20, 360, 760)}));

TEST(FloatingPanelTest, FitToTabUsesTheScreenThePanelIsOn)
{
    FloatingPanel panel(new QWidget);
    const QRect area = panel.screen()->availableGeometry();
    // The panel starts 100 pixels inside the right edge at 440 wide. After narrowing it must sit
    // flush with the right edge of the screen it is on, or at that screen's left edge if the
    // screen is narrower than 360.
    panel.setGeometry(area.x() + area.width() - 100, area.y() + 10, 440, 500);
    panel.fitToTab();
    EXPECT_EQ(panel.geometry(), QRect(std::max(area.x(), area.x() + area.width() - 360), area.y() + 10, 360, 500));
}

TEST(FloatingPanelTest, CloseHidesThePanelWithoutDestroyingIt)
{
    auto* content = new QWidget;
    QPointer<QWidget> watch(content);
    FloatingPanel panel(content);
    panel.show();
    ASSERT_TRUE(panel.isVisible());
    // close must return false here, and the content survives the refused close.
    EXPECT_FALSE(panel.close());  // refused: the window stays, hidden
    EXPECT_FALSE(panel.isVisible());
    // QPointer becomes null if the content widget is deleted, so this shows that hiding did not
    // destroy it.
    EXPECT_TRUE(watch);
    panel.show();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.content(), content);
}

TEST(FloatingPanelTest, OrderOutClosesThePopUpsOpenOnThePanel)
{
    FloatingPanel panel(new QWidget);
    panel.show();
    // A child created with the Qt::Popup flag becomes the application's active pop-up once shown.
    // This lets the test observe whether orderOut closes it.
    auto* popup = new QWidget(&panel, Qt::Popup);
    popup->show();
    ASSERT_EQ(QApplication::activePopupWidget(), popup);
    panel.orderOut();
    // After orderOut no pop-up is active and the panel itself is hidden.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(panel.isVisible());
}

}  // namespace
