// The monitor gain control on its own: the readout, the slider's range and
// grid, and that the caller hears exactly once per press-and-release.
#include "RootViewTesting.h"
#include "support/FindChild.h"

#include "kit/LWSlider.h"
#include "kit/LWText.h"
#include "panel/MonitorGainControl.h"

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The views' children, found as Qt tests find them.
template<class V> LWText* readout(const V& view)
{
    return child<LWText>(&*view, "gainReadout");
}
template<class V> LWSlider* slider(const V& view)
{
    return child<LWSlider>(&*view, "gainSlider");
}

struct ReadoutCase {
    const char* why;
    double db;
    const char* text;
};

TEST(MonitorGainControlTest, ReadoutAlwaysWritesTheSignAndOneDecimal)
{
    // Each value goes through both readoutText and a real control's readout, and the two must
    // agree. 3.26 gives "+3.3". 0.25 lies exactly halfway and rounds to the even "+0.2", and -0.75
    // rounds to "-0.8".
    const ReadoutCase cases[] = {
        {"zero gets a plus", 0, "+0.0"},
        {"half step", -12.5, "-12.5"},
        {"top of the range", 24, "+24.0"},
        {"bottom of the range", -60, "-60.0"},
        {"off-grid engine value shown as reported", 3.26, "+3.3"},
        {"an exact half rounds to even, as C's printf does", 0.25, "+0.2"},
        {"a negative exact half too", -0.75, "-0.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MonitorGainControl::readoutText(c.db), c.text);
        // No callback: these cases only read the readout.
        MonitorGainControl control(c.db, nullptr);
        EXPECT_EQ(readout(&control)->text(), c.text);
    }
}

struct SnapCase {
    const char* why;
    double db;
    double slider;
};

TEST(MonitorGainControlTest, SliderNeverLeavesTheRangeOrTheHalfDecibelGrid)
{
    // The slider counts in steps, so value times kStepDb is its dB. Off the grid, 3.3 goes to the
    // nearest half step, 3.5. Values outside the range clamp to -60 or 24, and NaN becomes 0.
    const SnapCase cases[] = {
        {"inside, on the grid", -6.5, -6.5}, {"off the grid rounds to the nearest step", 3.3, 3.5},
        {"below the range", -100, -60},      {"above the range", 40, 24},
        {"not a number", std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MonitorGainControl control(c.db, nullptr);
        EXPECT_DOUBLE_EQ(slider(&control)->value() * MonitorGainControl::kStepDb, c.slider);
    }
    MonitorGainControl control(0, nullptr);
    EXPECT_DOUBLE_EQ(slider(&control)->minimum() * MonitorGainControl::kStepDb, -60);
    EXPECT_DOUBLE_EQ(slider(&control)->maximum() * MonitorGainControl::kStepDb, 24);
}

class MonitorGainDrag : public ::testing::Test {
protected:
    // Mouse events need the window to be exposed, or they would miss the slider.
    void SetUp() override
    {
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    }
    QPoint knob() const { return knobCentre(slider(&control)); }
    QList<double> sent;
    MonitorGainControl control{0, [this](double db) { sent << db; }};
};

TEST_F(MonitorGainDrag, DraggingSendsNothingUntilReleaseThenTheValueOnce)
{
    LWSlider* s = slider(&control);
    const QPoint start = knob();
    QTest::mousePress(s, Qt::LeftButton, {}, start);
    // 8 pixels left of the knob's centre, so the dragged value is below 0.
    QTest::mouseMove(s, start - QPoint(8, 0));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(control.hasLocalValue());
    EXPECT_LT(control.dragValue(), 0);
    const QString shown = readout(&control)->text();
    // The readout follows the drag with the same sign-and-one-decimal format.
    EXPECT_EQ(shown, QString::asprintf("%+.1f", control.dragValue()));

    // An engine update mid-drag does not pull the knob back.
    control.setValue(3);
    EXPECT_EQ(readout(&control)->text(), shown);

    const double dragged = control.dragValue();
    QTest::mouseRelease(s, Qt::LeftButton, {}, start - QPoint(8, 0));
    // The release sends once, with exactly the value the drag showed.
    EXPECT_EQ(sent, QList<double>{dragged});
    // Until the engine reports the new gain, the control shows the last reported one.
    EXPECT_FALSE(control.hasLocalValue());
    // "+3.0" is the value set mid-drag, now shown again since the drag ended.
    EXPECT_EQ(readout(&control)->text(), "+3.0");
}

TEST_F(MonitorGainDrag, ClickOnTheKnobWithoutMovingSendsTheShownGainNotZero)
{
    control.setValue(-12.5);
    // A click on the knob with no movement sends the gain it was showing, -12.5.
    QTest::mouseClick(slider(&control), Qt::LeftButton, {}, knob());
    EXPECT_EQ(sent, QList<double>{-12.5});
}

TEST_F(MonitorGainDrag, TheWheelNeverMovesItAndAKeySendsOnceAtItsRelease)
{
    LWSlider* s = slider(&control);
    // One upward notch (120) over the knob; the slider value must stay 0.
    QWheelEvent wheel(QPointF(knob()), s->mapToGlobal(QPointF(knob())), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &wheel);
    EXPECT_EQ(s->value(), 0);

    // A key is a drag: the readout follows the press, the gain goes at the release.
    const struct {
        Qt::Key key;
        double db;
    } strokes[] = {{Qt::Key_Right, 0.5}, {Qt::Key_PageUp, 5.5}, {Qt::Key_PageDown, 0.5}, {Qt::Key_Left, 0.0}};
    QList<double> expected;
    for (const auto& stroke : strokes) {
        QTest::keyPress(s, stroke.key);
        EXPECT_EQ(readout(&control)->text(), QString::asprintf("%+.1f", stroke.db));
        EXPECT_EQ(sent, expected) << "sent before the release";
        QTest::keyRelease(s, stroke.key);
        expected << stroke.db;
        EXPECT_EQ(sent, expected);
        // Each key starts from the reported value, because after a release the control shows the
        // engine's value again.
        control.setValue(stroke.db);  // the engine's answer
    }
}

}  // namespace
