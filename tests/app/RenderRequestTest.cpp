/*
 * Runs RenderRequest::parse over a table of argument lists, each starting with the program path.
 * Each case says whether a render request comes out and, if so, which folder, frame count and rate
 * it carries. A screenshots switch always yields one frame at rate 1.0. The first complete
 * screenshots switch beats any frames switch, but a trailing screenshots switch with no folder
 * does not cancel a complete frames switch. A count or rate is accepted only if it is a whole,
 * positive, finite number: a leading plus and an exponent pass, while blanks, commas, junk, NaN
 * and overflow fail.
 */
#include "app/RenderRequest.h"

#include <gtest/gtest.h>

namespace {

// The defaults for dir, frames and fps let the non-rendering cases give only why, arguments and
// renders; the loop never reads these fields for such cases.
struct Case {
    const char* why;
    QStringList arguments;
    bool renders;
    QString dir = {};
    std::int64_t frames = 0;
    double fps = 0;
};

const QString program = QStringLiteral("/usr/bin/HarmovaUI");

}  // namespace

TEST(RenderRequest, ReadsTheSwitchesLikeTheLauncher)
{
    const std::vector<Case> cases = {
        {"no switch starts normally", {program}, false},
        {"screenshots with a folder", {program, "--render-screenshots", "out"}, true, "out", 1, 1.0},
        {"screenshots as the last argument is ignored", {program, "--render-screenshots"}, false},
        {"a trailing screenshots switch does not hide a complete frames switch",
         {program, "--render-frames", "f", "3", "10", "--render-screenshots"},
         true,
         "f",
         3,
         10.0},
        {"the first screenshots switch wins",
         {program, "--render-screenshots", "a", "--render-screenshots", "b"},
         true,
         "a",
         1,
         1.0},
        {"screenshots wins over frames",
         {program, "--render-frames", "f", "3", "10", "--render-screenshots", "s"},
         true,
         "s",
         1,
         1.0},
        {"frames with a plus sign", {program, "--render-frames", "f", "+2", "0.5"}, true, "f", 2, 0.5},
        {"frames with a count of zero", {program, "--render-frames", "f", "0", "10"}, false},
        {"frames with a negative count", {program, "--render-frames", "f", "-3", "10"}, false},
        {"frames with a rate of zero", {program, "--render-frames", "f", "3", "0"}, false},
        {"frames with a negative rate", {program, "--render-frames", "f", "3", "-1"}, false},
        {"frames with a NaN rate", {program, "--render-frames", "f", "3", "nan"}, false},
        {"frames with an unreadable rate", {program, "--render-frames", "f", "3", "fast"}, false},
        {"frames with a rate in a comma locale", {program, "--render-frames", "f", "3", "2,5"}, false},
        {"frames with a leading blank in the rate", {program, "--render-frames", "f", "3", " 10"}, false},
        {"frames with trailing garbage in the count", {program, "--render-frames", "f", "3x", "10"}, false},
        {"frames with a blank count", {program, "--render-frames", "f", "", "10"}, false},
        {"frames with a lone sign", {program, "--render-frames", "f", "+", "10"}, false},
        {"frames with an overflowing count", {program, "--render-frames", "f", "99999999999999999999", "10"}, false},
        {"frames with only two following arguments", {program, "--render-frames", "f", "3"}, false},
        {"frames with an exponent rate", {program, "--render-frames", "f", "3", "1e1"}, true, "f", 3, 10.0},
        {"switches match the whole argument exactly", {program, "--Render-Screenshots", "out"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto request = RenderRequest::parse(c.arguments);
        // ASSERT, not EXPECT: a wrong yes-or-no ends the whole test here, so the cases after it go
        // unchecked until this one passes. SCOPED_TRACE names the failing case.
        ASSERT_EQ(request.has_value(), c.renders);
        if (!request)
            continue;
        EXPECT_EQ(request->outputDir, c.dir);
        EXPECT_EQ(request->frames, c.frames);
        // EXPECT_DOUBLE_EQ allows a few units of rounding, so the rates read from "0.5" or "1e1"
        // are compared with 0.5 and 10.0 without exact bit equality.
        EXPECT_DOUBLE_EQ(request->fps, c.fps);
    }
}
