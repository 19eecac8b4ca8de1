// The effects toolbar against the in-process engine: what each item shows for
// the engine's status, and the one request each press sends (with the status
// read that follows, or none).
#include "RootViewTesting.h"

#include "panel/EffectsToolbar.h"
#include "panel/MonitorGainControl.h"
#include "panel/ToolbarButton.h"
#include "panel/ToolbarToggle.h"
#include "kit/LWAction.h"
#include "kit/LWText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QSlider>

namespace {

class EffectsToolbarTest : public RootViewTest {
protected:
    void SetUp() override { engine.clearRequests(); }
    // The opacity the toggle's label is drawn at.
    static qreal drawnOpacity(ToolbarToggle* toggle)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toggle->label()->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }
};

TEST_F(EffectsToolbarTest, WithoutStatusMonitorIsFadedAndInertAndRecordStarts)
{
    EffectsToolbar bar(client);
    present(bar);

    EXPECT_TRUE(bar.monitorToggle()->isDisabled());
    EXPECT_DOUBLE_EQ(drawnOpacity(bar.monitorToggle()), 0.4);
    EXPECT_EQ(bar.gainControl(), nullptr);
    EXPECT_EQ(bar.recordButton()->symbol(), "circle.fill");
    EXPECT_EQ(bar.recordButton()->labelText(), "Record");
    EXPECT_FALSE(bar.sourcesButton()->isActive());

    click(bar.monitorToggle());
    settle();
    EXPECT_EQ(engine.count("/monitor"), 0);

    // No status counts as not recording: the press asks to start.
    click(bar.recordButton());
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_EQ(engine.paths(), (QList<QString>{"/record/start", "/status"}));
}

TEST_F(EffectsToolbarTest, WithoutMicrophoneMonitorIsDisabledButTheGainStillShowsWhileMonitoring)
{
    editEngine([](DemoEngine& e) {
        e.hasMic = false;
        e.monitorMic = true;
        e.monitorGainDb = -12.5;
    });
    readStatus();
    EffectsToolbar bar(client);
    EXPECT_TRUE(bar.monitorToggle()->isDisabled());
    EXPECT_TRUE(bar.monitorToggle()->isOn());
    ASSERT_NE(bar.gainControl(), nullptr);
    EXPECT_EQ(bar.gainControl()->readout()->text(), "-12.5");
}

struct GainCase {
    const char* why;
    double db;
    const char* readout;
};

TEST_F(EffectsToolbarTest, MonitoringPutsTheGainBetweenMonitorAndRecord)
{
    const GainCase cases[] = {{"zero", 0, "+0.0"}, {"negative half step", -12.5, "-12.5"}, {"top", 24, "+24.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        editEngine([&](DemoEngine& e) {
            e.monitorMic = true;
            e.monitorGainDb = c.db;
        });
        readStatus();
        EffectsToolbar bar(client);
        ASSERT_NE(bar.gainControl(), nullptr);
        EXPECT_TRUE(bar.monitorToggle()->isOn());
        EXPECT_FALSE(bar.monitorToggle()->isDisabled());
        auto* row = static_cast<QHBoxLayout*>(bar.gainControl()->parentWidget()->layout());
        EXPECT_EQ(row->indexOf(bar.gainControl()), row->indexOf(bar.monitorToggle()) + 1);
        EXPECT_EQ(row->indexOf(bar.recordButton()), row->indexOf(bar.gainControl()) + 1);
        EXPECT_EQ(bar.gainControl()->readout()->text(), c.readout);
    }
}

TEST_F(EffectsToolbarTest, NarrowPanelCutsTheRowInsteadOfSqueezingTheSlider)
{
    editEngine([](DemoEngine& e) { e.monitorMic = true; });
    readStatus();
    EffectsToolbar bar(client);
    EXPECT_EQ(bar.minimumSizeHint().width(), 0) << "the row never widens the panel";
    bar.resize(330, bar.sizeHint().height());
    present(bar);
    ASSERT_NE(bar.gainControl(), nullptr);
    EXPECT_EQ(bar.gainControl()->slider()->width(), 90);
    EXPECT_EQ(bar.gainControl()->width(), bar.gainControl()->sizeHint().width());
    EXPECT_EQ(bar.monitorToggle()->width(), bar.monitorToggle()->sizeHint().width());
}

TEST_F(EffectsToolbarTest, GainControlComesAndGoesWithMonitoringAndStartsAfresh)
{
    readStatus();
    EffectsToolbar bar(client);
    EXPECT_EQ(bar.gainControl(), nullptr);

    engine.clearRequests();  // the status read above is not the one the toggle causes
    click(bar.monitorToggle());
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_TRUE(lastBody("/monitor").value("on").toBool());
    ASSERT_EVENTUALLY_TRUE(bar.gainControl() != nullptr);
    EXPECT_FALSE(bar.gainControl()->hasLocalValue());

    engine.clearRequests();
    click(bar.monitorToggle());
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_FALSE(lastBody("/monitor").value("on").toBool());
    EXPECT_EVENTUALLY_TRUE(bar.gainControl() == nullptr);
}

TEST_F(EffectsToolbarTest, OneGainRequestAndOneStatusReadPerDrag)
{
    editEngine([](DemoEngine& e) { e.monitorMic = true; });
    readStatus();
    EffectsToolbar bar(client);
    present(bar);
    MonitorGainControl* gain = bar.gainControl();
    ASSERT_NE(gain, nullptr);
    QSlider* slider = gain->slider();
    engine.clearRequests();

    // Press on the knob (at 0 dB), then move left pixel by pixel until the knob
    // reads -6.5 or just past it (a pixel spans about two 0.5 dB steps).
    QPoint at = knobCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    while (at.x() > 0 && !(gain->hasLocalValue() && gain->dragValue() <= -6.5)) {
        at.rx() -= 1;
        QTest::mouseMove(slider, at);
        EXPECT_EQ(gain->readout()->text(), MonitorGainControl::readoutText(gain->shownValue()));
    }
    const double dragged = gain->dragValue();
    ASSERT_LE(dragged, -6.5);
    ASSERT_GE(dragged, -7.5);
    settle();
    EXPECT_TRUE(engine.paths().isEmpty()) << "nothing is sent while dragging";

    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_EQ(engine.paths(), (QList<QString>{"/monitor/gain", "/status"}));
    EXPECT_DOUBLE_EQ(lastBody("/monitor/gain").value("db").toDouble(), dragged);
    // The refreshed status carries the new gain, and the same control shows it.
    EXPECT_EQ(bar.gainControl(), gain);
    EXPECT_EVENTUALLY_EQ(gain->readout()->text(), MonitorGainControl::readoutText(dragged));
}

struct RecordCase {
    const char* why;
    bool recording;
    const char* symbol;
    const char* label;
    const char* request;
};

TEST_F(EffectsToolbarTest, RecordAsksToStopWhileRecordingElseToStart)
{
    const RecordCase cases[] = {
        {"idle", false, "circle.fill", "Record", "/record/start"},
        {"recording", true, "stop.fill", "Stop", "/record/stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        editEngine([&](DemoEngine& e) { e.recording = c.recording; });
        readStatus();
        EffectsToolbar bar(client);
        EXPECT_EQ(bar.recordButton()->symbol(), c.symbol);
        EXPECT_EQ(bar.recordButton()->labelText(), c.label);
        EXPECT_EQ(bar.recordButton()->accessibleName(), c.label);
        EXPECT_EQ(bar.recordButton()->isActive(), c.recording);
        EXPECT_TRUE(bar.recordButton()->isDestructive());

        engine.clearRequests();
        click(bar.recordButton());
        ASSERT_TRUE(waitForRequests("/status"));
        EXPECT_EQ(engine.paths(), (QList<QString>{c.request, "/status"}));
        // Only the refreshed status changes the button.
        EXPECT_EVENTUALLY_EQ(bar.recordButton()->isActive(), !c.recording);
    }
}

TEST_F(EffectsToolbarTest, RecordDecisionReadsTheStatusAtThePressNotAtTheLastDraw)
{
    readStatus();
    EffectsToolbar bar(client);
    // The engine starts recording on its own; a status read lands between
    // drawing and pressing.
    editEngine([](DemoEngine& e) { e.recording = true; });
    readStatus();
    engine.clearRequests();
    click(bar.recordButton());
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_EQ(engine.paths().value(0), "/record/stop");
}

TEST_F(EffectsToolbarTest, RetroSendsItsRequestAndReadsNothing)
{
    readStatus();
    EffectsToolbar bar(client);
    engine.clearRequests();
    click(bar.retroButton());
    ASSERT_TRUE(waitForRequests("/retrospective/dump"));
    settle();  // a read would follow the answer by now
    EXPECT_EQ(engine.paths(), QList<QString>{"/retrospective/dump"});
    EXPECT_FALSE(bar.retroButton()->isActive());
}

struct SourcesCase {
    const char* why;
    std::optional<std::vector<std::int64_t>> tapped;
    bool highlighted;
};

TEST_F(EffectsToolbarTest, SourcesIsHighlightedByTappedProcessesOrItsOpenPopover)
{
    const SourcesCase cases[] = {
        {"tapped pids absent", std::nullopt, false},
        {"tapped pids empty", std::vector<std::int64_t>{}, false},
        {"one tapped pid", std::vector<std::int64_t>{4242}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        editEngine([&](DemoEngine& e) { e.tappedPids = c.tapped; });
        readStatus();
        EffectsToolbar bar(client);
        EXPECT_EQ(bar.sourcesButton()->isActive(), c.highlighted);
        bar.setShowSources(true);
        EXPECT_TRUE(bar.sourcesButton()->isActive());
        bar.setShowSources(false);
        EXPECT_EQ(bar.sourcesButton()->isActive(), c.highlighted);
    }
}

TEST_F(EffectsToolbarTest, PresetsPressedTwiceOpensThenClosesItsPopover)
{
    readStatus();
    EffectsToolbar bar(client);
    present(bar);
    EXPECT_FALSE(bar.presetsButton()->isActive());

    click(bar.presetsButton());
    EXPECT_TRUE(bar.showPresets());
    EXPECT_TRUE(bar.presetsButton()->isActive());
    ASSERT_NE(bar.presetsPopover(), nullptr);
    EXPECT_TRUE(bar.presetsPopover()->isVisible());

    click(bar.presetsButton());
    EXPECT_EVENTUALLY_FALSE(bar.showPresets());
    EXPECT_EVENTUALLY_FALSE(bar.presetsButton()->isActive());
    EXPECT_EVENTUALLY_TRUE(bar.presetsPopover() == nullptr);
    EXPECT_EQ(engine.count("/presets"), 0) << "the button itself talks to no engine";
}

}  // namespace
