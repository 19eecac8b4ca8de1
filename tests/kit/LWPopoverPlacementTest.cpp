// The side a pop-up opens on and where it stands, against the area it must
// stay in (a 1440x900 screen here, or a 360x760 panel where the window
// system keeps the screen to itself).
#include "kit/LWPopoverPlacement.h"

#include <gtest/gtest.h>

namespace {

// The arrow's length, passed last to lwPopoverSide; the cases count it with the content, so 373
// plus 7 below an anchor ending at 520 reaches exactly 900, the screen's foot, while 374 does not
// fit.
constexpr int kArrow = 7;
const QRect kScreen(0, 0, 1440, 900);
// A smaller area within the screen, spanning y 70 to 830, so an anchor at y 800 is near its foot
// though far from the screen's.
const QRect kPanel(540, 70, 360, 760);

TEST(LWPopoverPlacementTest, Side)
{
    const struct {
        const char* why;
        QRect anchor;
        QSize content;
        QRect area;
        Qt::Edge preferred;
        Qt::Edge edge;
        // -1 when the content fits whole on the chosen side; otherwise the room on that side, as
        // 900 - (300 + 20) = 580 below or 600 above.
        int limit;
    } cases[] = {
        // clang-format off
        {"room below: the asked side",             {600, 100, 90, 20}, {300, 400}, kScreen, Qt::BottomEdge, Qt::BottomEdge, -1},
        {"just fits below, arrow included",        {600, 500, 90, 20}, {300, 373}, kScreen, Qt::BottomEdge, Qt::BottomEdge, -1},
        {"one point short below: above",           {600, 500, 90, 20}, {300, 374}, kScreen, Qt::BottomEdge, Qt::TopEdge, -1},
        {"near the screen's bottom: above",        {600, 860, 90, 26}, {200, 300}, kScreen, Qt::BottomEdge, Qt::TopEdge, -1},
        {"room on neither: the roomier, whole",    {600, 300, 90, 20}, {300, 700}, kScreen, Qt::BottomEdge, Qt::BottomEdge, -1},
        {"more room above: above, whole",          {600, 600, 90, 20}, {300, 700}, kScreen, Qt::BottomEdge, Qt::TopEdge, -1},
        {"longer than the screen: shortened",      {600, 300, 90, 20}, {300, 900}, kScreen, Qt::BottomEdge, Qt::BottomEdge, 580},
        {"longer, more room above: above, shortened", {600, 600, 90, 20}, {300, 900}, kScreen, Qt::BottomEdge, Qt::TopEdge, 600},
        {"capsule at the panel's bottom: above",   {734, 800, 140, 26}, {200, 300}, kPanel, Qt::BottomEdge, Qt::TopEdge, -1},
        {"picker past the panel's bottom: above",  {560, 450, 90, 13}, {337, 361}, kPanel, Qt::BottomEdge, Qt::TopEdge, -1},
        {"no room on the right: left",             {1400, 400, 30, 20}, {200, 100}, kScreen, Qt::RightEdge, Qt::LeftEdge, -1},
        {"no area known: the asked side",          {600, 860, 90, 26}, {200, 300}, QRect(), Qt::BottomEdge, Qt::BottomEdge, -1},
        // clang-format on
    };
    // The edge and the limit are checked together: with too little room on both sides the roomier
    // side is still chosen, and a limit appears only when the content is taller than that room.
    for (const auto& c : cases) {
        const LWPopoverSide side = lwPopoverSide(c.anchor, c.content, c.area, c.preferred, kArrow);
        EXPECT_EQ(side.edge, c.edge) << c.why;
        EXPECT_EQ(side.limit, c.limit) << c.why;
    }
}

// Expected points follow QRect's centre, (left + right) / 2 with right = x + width - 1: an anchor
// at 600, 90 wide, centres at 644, so a 300-wide pop-up starts at 494; with no area nothing
// slides, giving -81.
TEST(LWPopoverPlacementTest, TopLeft)
{
    const struct {
        const char* why;
        QRect anchor;
        QSize size;
        QRect area;
        Qt::Edge edge;
        QPoint expected;
    } cases[] = {
        {"below, centred on the control", {600, 100, 90, 20}, {300, 400}, kScreen, Qt::BottomEdge, {494, 120}},
        {"above, its bottom on the control's top", {600, 860, 90, 26}, {200, 307}, kScreen, Qt::TopEdge, {544, 553}},
        {"slides right to the area's left edge", {545, 700, 90, 13}, {337, 300}, kPanel, Qt::TopEdge, {540, 400}},
        {"slides left to the area's right edge", {1400, 100, 30, 20}, {300, 200}, kScreen, Qt::BottomEdge, {1140, 120}},
        {"wider than the area: its left edge", {600, 100, 90, 20}, {500, 200}, kPanel, Qt::BottomEdge, {540, 120}},
        {"beside, slid up into the area", {1000, 880, 30, 20}, {200, 100}, kScreen, Qt::RightEdge, {1030, 800}},
        {"no room below: moved up onto the control",
         {600, 300, 90, 20},
         {300, 707},
         kScreen,
         Qt::BottomEdge,
         {494, 193}},
        {"no room above: moved down onto the control", {600, 600, 90, 20}, {300, 707}, kScreen, Qt::TopEdge, {494, 0}},
        {"at 2x: the sources moved up, whole",
         {423, 130, 49, 11},
         {260, 404},
         QRect(0, 0, 720, 450),
         Qt::BottomEdge,
         {317, 46}},
        {"no area known: centred", {10, 10, 20, 20}, {200, 100}, QRect(), Qt::BottomEdge, {-81, 30}},
    };
    // The edge is given, so only placement is checked: a pop-up whose foot would pass the area, as
    // 320 + 707 past 900, is moved up to 900 - 707 = 193, over its control.
    for (const auto& c : cases)
        EXPECT_EQ(lwPopoverTopLeft(c.anchor, c.size, c.area, c.edge), c.expected) << c.why;
}

}  // namespace
