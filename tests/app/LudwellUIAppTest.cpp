// Which display platforms the program offers Qt, in order: off screen alone
// for a valid render switch (whatever display there is); otherwise the user's
// choice first, X11 where there is an X server, Wayland, and off screen last,
// so that the program always starts.
#include "app/LudwellUIApp.h"

#include <gtest/gtest.h>

namespace {

TEST(LudwellUIAppTest, Platforms)
{
    const LudwellUIApp::Display desktop{"", ":0", ""};
    const LudwellUIApp::Display wayland{"", "", "wayland-0"};
    const LudwellUIApp::Display waylandWithX11{"", ":0", "wayland-0"};
    const LudwellUIApp::Display none{"", "", ""};
    const QStringList panel{"HarmovaUI"};
    const struct {
        const char* why;
        QStringList arguments;
        LudwellUIApp::Display display;
        QStringList expected;
    } cases[] = {
        {"screenshots on a desktop", {"HarmovaUI", "--render-screenshots", "out"}, desktop, {"offscreen"}},
        {"frames on a desktop", {"HarmovaUI", "--render-frames", "out", "2", "30"}, desktop, {"offscreen"}},
        {"screenshots with the user's platform",
         {"HarmovaUI", "--render-screenshots", "out"},
         {"xcb", ":0", ""},
         {"offscreen"}},
        {"invalid frame switch is a normal start",
         {"HarmovaUI", "--render-frames", "out", "0", "30"},
         desktop,
         {"xcb", "offscreen"}},
        {"screenshot switch without a folder is a normal start",
         {"HarmovaUI", "--render-screenshots"},
         desktop,
         {"xcb", "offscreen"}},
        {"panel on X11", panel, desktop, {"xcb", "offscreen"}},
        {"panel on Wayland without an X11 server", panel, wayland, {"wayland", "offscreen"}},
        {"panel on Wayland with its X11 server", panel, waylandWithX11, {"xcb", "wayland", "offscreen"}},
        {"panel with no display at all", panel, none, {"offscreen"}},
        {"the user's platform first", panel, {"wayland", ":0", "wayland-0"}, {"wayland", "xcb", "offscreen"}},
        {"the user's list, arguments kept, names once",
         panel,
         {"wayland-egl;XCB:dpi=96", ":0", "wayland-0"},
         {"wayland-egl", "XCB:dpi=96", "wayland", "offscreen"}},
        {"the user's platform with no display", panel, {"wayland", "", ""}, {"wayland", "offscreen"}},
        {"the user's off screen", panel, {"offscreen", ":0", ""}, {"offscreen", "xcb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LudwellUIApp::platforms(c.arguments, c.display), c.expected) << c.why;
}

}  // namespace
