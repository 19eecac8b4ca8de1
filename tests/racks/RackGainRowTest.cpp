// The gain row's drag protocol, driven with real mouse events.
#include "racks/RackGainRow.h"
#include "support/FindChild.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Row {
    std::vector<double> reports;
    // The callback is the row's only output, and every value it reports is collected in reports.
    RackGainRow row{QStringLiteral("Out"), 0.0, [this](double db) { reports.push_back(db); }};
    // This initialiser relies on row being declared above it, so the row already exists and its
    // slider can be found.
    QAbstractSlider* slider = child<QAbstractSlider>(&row, "gainSlider");

    Row()
    {
        row.resize(300, 20);
        row.show();
        QTest::qWait(0);
    }
    // The point of the track that stands for `db`.
    QPoint at(double db) const
    {
        // For example, if the range is -60 to 24 dB, as the end tests expect, 0 dB gives the
        // fraction 60/84 ≈ 0.714.
        const double fraction = (db - RackGainRow::kMinimum) / (RackGainRow::kMaximum - RackGainRow::kMinimum);
        // The 10 px knob is an assumed width. The knob's centre travels from half a knob in from
        // the left to half a knob in from the right.
        const int knob = 10;
        return {int(std::lround(knob / 2.0 + fraction * (slider->width() - knob))), slider->height() / 2};
    }
    // The slider counts thousandths of a decibel, so -12.34 dB is the position -12340, as the
    // rounding test writes it.
    double knobDb() const { return slider->sliderPosition() / 1000.0; }
};

}  // namespace

TEST(RackGainRow, ADragSendsNothingUntilReleaseThenReportsOnceRounded)
{
    Row r;
    // The press starts at 0 dB, which is also the row's initial value.
    QTest::mousePress(r.slider, Qt::LeftButton, {}, r.at(0));
    for (double db : {-3.0, -8.0, -12.34}) {
        QTest::mouseMove(r.slider, r.at(db));
        EXPECT_TRUE(r.reports.empty()) << "nothing is sent while dragging";
        EXPECT_TRUE(r.row.hasLocalValue());
        EXPECT_EQ(r.row.readoutText(), QString::asprintf("%.1f dB", r.row.dragValue()))
            << "the readout follows the drag";
    }
    EXPECT_NEAR(r.row.dragValue(), -12.34, 0.5);  // one pixel is about 0.4 dB here
    const double released = r.row.dragValue();
    // Only this release may report, and only once.
    QTest::mouseRelease(r.slider, Qt::LeftButton, {}, r.at(-12.34));
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(r.reports[0], RackGainRow::roundedToTenth(released));
    // Idle again: the engine's value shows until a new one arrives.
    EXPECT_FALSE(r.row.hasLocalValue());
    EXPECT_EQ(r.row.readoutText(), QStringLiteral("0.0 dB"));
    EXPECT_DOUBLE_EQ(r.knobDb(), 0.0);
    EXPECT_DOUBLE_EQ(r.row.dragValue(), released) << "the drag value is kept";
    // A new engine value then updates the readout.
    r.row.setValue(-12.3);
    EXPECT_EQ(r.row.readoutText(), QStringLiteral("-12.3 dB"));
}

TEST(RackGainRow, ReleaseRoundsToATenthHalvesAwayFromZero)
{
    struct Case {
        const char* why;
        double dragged;
        const char* readout;  // while dragging: C's "%.1f", which rounds a half to even
        double reported;
    };
    // The readout and the report can differ. For 0.25 the readout rounds half to even and shows
    // 0.2, while the report rounds away from zero to 0.3.
    const Case cases[] = {
        {"the example drag", -12.34, "-12.3 dB", -12.3},
        {"half up goes away from zero", 0.25, "0.2 dB", 0.3},
        {"half down goes away from zero", -0.25, "-0.2 dB", -0.3},
        {"just under a half goes down", 2.449, "2.4 dB", 2.4},
        {"bottom of the range", -60.0, "-60.0 dB", -60.0},
        {"top of the range", 24.0, "24.0 dB", 24.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Row r;
        QTest::mousePress(r.slider, Qt::LeftButton, {}, r.at(c.dragged));
        // The exact value the slider writes during the drag.
        r.slider->setSliderPosition(int(std::lround(c.dragged * 1000)));
        EXPECT_EQ(r.row.readoutText(), QString::fromLatin1(c.readout));
        QTest::mouseRelease(r.slider, Qt::LeftButton, {}, r.at(c.dragged));
        ASSERT_EQ(r.reports.size(), 1u);
        EXPECT_DOUBLE_EQ(r.reports[0], c.reported);
    }
}

TEST(RackGainRow, DraggingPastTheEndsStopsAtTheRange)
{
    Row r;
    QTest::mousePress(r.slider, Qt::LeftButton, {}, r.at(0));
    // Dragging 80 px past either end is clamped, so the report is the range end, 24 or -60.
    QTest::mouseMove(r.slider, QPoint(r.slider->width() + 80, 5));
    QTest::mouseRelease(r.slider, Qt::LeftButton, {}, QPoint(r.slider->width() + 80, 5));
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(r.reports[0], 24.0);
    QTest::mousePress(r.slider, Qt::LeftButton, {}, r.at(0));
    QTest::mouseMove(r.slider, QPoint(-50, 5));
    QTest::mouseRelease(r.slider, Qt::LeftButton, {}, QPoint(-50, 5));
    ASSERT_EQ(r.reports.size(), 2u);
    EXPECT_DOUBLE_EQ(r.reports[1], -60.0);
}

TEST(RackGainRow, EngineValuesDuringADragDoNotMoveTheKnob)
{
    Row r;
    QTest::mousePress(r.slider, Qt::LeftButton, {}, r.at(0));
    QTest::mouseMove(r.slider, r.at(-10));
    const int knob = r.slider->sliderPosition();
    const QString readout = r.row.readoutText();
    // An engine value arriving mid-drag changes neither the knob nor the readout.
    r.row.setValue(6.0);
    EXPECT_EQ(r.slider->sliderPosition(), knob);
    EXPECT_EQ(r.row.readoutText(), readout);
    QTest::mouseRelease(r.slider, Qt::LeftButton, {}, r.at(-10));
    // It is still remembered, and it shows once the drag ends.
    EXPECT_EQ(r.row.readoutText(), QStringLiteral("6.0 dB")) << "after the drag the latest engine value shows";
}

TEST(RackGainRow, ReadoutShowsEngineValuesAsCFormatsThem)
{
    Row r;
    // Out-of-range values are shown as given, but the knob is clamped to the track's end: 30 reads
    // "30.0 dB" with the knob at 24.
    r.row.setValue(30);
    EXPECT_EQ(r.row.readoutText(), QStringLiteral("30.0 dB"));
    EXPECT_DOUBLE_EQ(r.knobDb(), 24.0) << "the knob sits at the end of the track";
    // A tiny negative value keeps its sign under "%.1f", so -0.04 reads "-0.0 dB".
    r.row.setValue(-0.04);
    EXPECT_EQ(r.row.readoutText(), QStringLiteral("-0.0 dB"));
    r.row.setValue(-75);
    EXPECT_DOUBLE_EQ(r.knobDb(), -60.0);
}

TEST(RackGainRow, AClickOnTheKnobWithoutMovingReportsTheShownValueNotAStaleOne)
{
    Row r;
    // An earlier drag leaves its value behind.
    QTest::mousePress(r.slider, Qt::LeftButton, {}, r.at(0));
    // This earlier drag leaves a drag value near -30 behind.
    QTest::mouseMove(r.slider, r.at(-30));
    QTest::mouseRelease(r.slider, Qt::LeftButton, {}, r.at(-30));
    r.row.setValue(-4.5);
    r.reports.clear();
    const QPoint knob = r.at(-4.5);
    // A press and release on the knob with no move must report the shown -4.5, not the leftover
    // -30.
    QTest::mousePress(r.slider, Qt::LeftButton, {}, knob);
    QTest::mouseRelease(r.slider, Qt::LeftButton, {}, knob);
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_DOUBLE_EQ(r.reports[0], -4.5);
}

TEST(RackGainRow, TheWheelNeverChangesTheGainAndAKeyStrokeReportsOnce)
{
    Row r;
    r.row.setValue(-6);
    // One notch of the wheel, a 120 angle delta, is sent straight to the slider and must neither
    // move the knob nor report.
    QWheelEvent wheel(QPointF(50, 5), r.slider->mapToGlobal(QPointF(50, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(r.slider, &wheel);
    EXPECT_DOUBLE_EQ(r.knobDb(), -6.0);
    EXPECT_TRUE(r.reports.empty());

    // Half a decibel a step, ten steps a page, reported at the release.
    QTest::keyPress(r.slider, Qt::Key_Right);
    EXPECT_TRUE(r.reports.empty());
    QTest::keyRelease(r.slider, Qt::Key_Right);
    r.row.setValue(-5.5);  // the engine's answer
    // PageDown is ten steps down from the engine's -5.5: -5.5 - 10 × 0.5 = -10.5.
    QTest::keyClick(r.slider, Qt::Key_PageDown);
    EXPECT_EQ(r.reports, (std::vector<double>{-5.5, -10.5}));
}
