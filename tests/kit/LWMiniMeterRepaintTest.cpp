// What a new reading costs the mini meter on screen: the meters are fed up to
// 30 times a second, so a reading repaints the meter alone, and only when its
// picture changes.
#include "kit/LW.h"
#include "kit/LWMiniMeter.h"
#include "support/PaintCounts.h"
#include "support/RenderAt2x.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A surface of one palette colour, as a rack card or an app row is under its meter.
class Surface : public QWidget {
public:
    explicit Surface(QColor colour) : m_colour(std::move(colour)) { resize(60, 30); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

}  // namespace

TEST(LWMiniMeterRepaint, AReadingThatDrawsTheSamePictureRepaintsNothing)
{
    struct Case {
        const char* why;
        double fromLeft, fromRight, toLeft, toRight;
        bool repaints;
    };
    const Case cases[] = {
        {"near silence stays the 1-point stub", 0.01, 0.02, 0.05, 0.0, false},
        {"anything from 1 up fills the bar", 1.0, 1.3, 1.7, 1.0, false},
        {"a negative level is the stub like silence", 0.0, -0.5, -1.0, 0.0, false},
        {"a level that is not a number draws as silence", 0.0, 0.0, std::nan(""), 0.0, false},
        {"a higher bar is a new picture", 0.2, 0.2, 0.5, 0.2, true},
        {"0.8 to 0.81 turns the bar red", 0.3, 0.8, 0.3, 0.81, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Surface surface(LW::bgRow);
        auto* meter = new LWMiniMeter(c.fromLeft, c.fromRight, &surface);
        meter->move(10, 10);
        surface.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
        PaintCounts paints;
        paints.settleAndReset();
        meter->setLevels(c.toLeft, c.toRight);
        paints.flush();
        EXPECT_EQ(paints.of(meter), c.repaints ? 1 : 0);
        // The levels are kept as given, whatever is drawn.
        EXPECT_EQ(meter->right(), c.toRight);
    }
}

TEST(LWMiniMeterRepaint, AMeterOnItsBackdropRepaintsNothingBeneathIt)
{
    Surface surface(LW::bgRow);
    surface.setObjectName(QStringLiteral("surface"));
    auto* meter = new LWMiniMeter(0.2, 0.3, &surface);
    meter->setObjectName(QStringLiteral("meter"));
    meter->setBackdrop(LW::bgRow);
    meter->move(10, 10);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    PaintCounts paints;
    paints.settleAndReset();
    meter->setLevels(0.6, 0.9);
    paints.flush();
    EXPECT_EQ(paints.painted(), "meter");
}

TEST(LWMiniMeterRepaint, OnItsBackdropTheMeterLooksAsItDoesSeenThroughOnIt)
{
    // Levels that give every kind of bar: the stub, a partial copper bar, a full red one.
    const double levels[][2] = {{0.0, 0.45}, {0.8, 1.0}, {0.33, 0.81}};
    for (const auto& level : levels) {
        Surface seenThrough(LW::bgRow), onBackdrop(LW::bgRow);
        auto* translucent = new LWMiniMeter(level[0], level[1], &seenThrough);
        auto* opaque = new LWMiniMeter(level[0], level[1], &onBackdrop);
        opaque->setBackdrop(LW::bgRow);
        translucent->move(10, 10);
        opaque->move(10, 10);
        EXPECT_EQ(renderAt2x(&onBackdrop), renderAt2x(&seenThrough)) << level[0] << " " << level[1];
        // And at 1x into the opaque format of a 24-bit X server's backing store.
        auto renderRgb32 = [](QWidget* widget) {
            QImage image(widget->size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        EXPECT_EQ(renderRgb32(&onBackdrop), renderRgb32(&seenThrough)) << level[0] << " " << level[1];
    }
}
