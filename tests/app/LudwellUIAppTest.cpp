// Which display platform the program forces before Qt starts: off screen for
// a valid render switch (whatever display there is) and when there is no
// display at all; otherwise Qt's own choice.
#include "app/LudwellUIApp.h"

#include <gtest/gtest.h>

namespace {

TEST(LudwellUIAppTest, ForcedPlatform)
{
    const LudwellUIApp::Display desktop{"", ":0", ""};
    const LudwellUIApp::Display wayland{"", "", "wayland-0"};
    const LudwellUIApp::Display none{"", "", ""};
    const LudwellUIApp::Display chosen{"xcb", "", ""};
    const struct {
        const char* why;
        QStringList arguments;
        LudwellUIApp::Display display;
        QString expected;
    } cases[] = {
        {"screenshots on a desktop", {"HarmovaUI", "--render-screenshots", "out"}, desktop, "offscreen"},
        {"frames on a desktop", {"HarmovaUI", "--render-frames", "out", "2", "30"}, desktop, "offscreen"},
        {"invalid frame switch is a normal start", {"HarmovaUI", "--render-frames", "out", "0", "30"}, desktop, ""},
        {"screenshot switch without a folder is a normal start", {"HarmovaUI", "--render-screenshots"}, desktop, ""},
        {"panel on X11", {"HarmovaUI"}, desktop, ""},
        {"panel on Wayland", {"HarmovaUI"}, wayland, ""},
        {"panel with no display at all", {"HarmovaUI"}, none, "offscreen"},
        {"a platform chosen by the user is kept", {"HarmovaUI"}, chosen, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LudwellUIApp::forcedPlatform(c.arguments, c.display), c.expected) << c.why;
}

}  // namespace
