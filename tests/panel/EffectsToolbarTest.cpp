// The effects toolbar against the in-process engine: what each item shows for
// the engine's status, and the one request each press sends (with the status
// read that follows, or none).
#include "RootViewTesting.h"
#include "support/FindChild.h"

#include "kit/LWAction.h"
#include "kit/LWSlider.h"
#include "kit/LWText.h"
#include "panel/EffectsToolbar.h"
#include "panel/MonitorGainControl.h"
#include "panel/ToolbarButton.h"
#include "panel/ToolbarToggle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace {

// The views' children, found as Qt tests find them.
template<class V> ToolbarToggle* monitorToggle(const V& view)
{
    // &*view turns either a raw pointer such as &bar or anything with a unary * into the plain
    // widget pointer the lookup needs.
    return child<ToolbarToggle>(&*view, "monitor");
}
template<class V> MonitorGainControl* gainControl(const V& view)
{
    // childIfAny can return nullptr, because the gain control exists only while monitoring; the
    // other lookups use child.
    return childIfAny<MonitorGainControl>(&*view, "monitorGain");
}
template<class V> ToolbarButton* recordButton(const V& view)
{
    return child<ToolbarButton>(&*view, "record");
}
template<class V> ToolbarButton* retroButton(const V& view)
{
    return child<ToolbarButton>(&*view, "retro");
}
template<class V> ToolbarButton* presetsButton(const V& view)
{
    return child<ToolbarButton>(&*view, "presets");
}
template<class V> ToolbarButton* sourcesButton(const V& view)
{
    return child<ToolbarButton>(&*view, "sources");
}
template<class V> LWText* readout(const V& view)
{
    return child<LWText>(&*view, "gainReadout");
}
template<class V> LWSlider* gainSlider(const V& view)
{
    return child<LWSlider>(&*view, "gainSlider");
}

class EffectsToolbarTest : public RootViewTest {
protected:
    // Clears the request log so each test's path lists start with what that test caused.
    void SetUp() override { engine.clearRequests(); }
    // The opacity the toggle's label is drawn at.
    static qreal drawnOpacity(ToolbarToggle* toggle)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toggle->label()->graphicsEffect());
        // With no opacity effect set, the label is drawn fully opaque, so 1.0 is reported.
        return effect ? effect->opacity() : 1.0;
    }
};

TEST_F(EffectsToolbarTest, WithoutStatusMonitorIsFadedAndInertAndRecordStarts)
{
    EffectsToolbar bar(client);
    present(bar);

    EXPECT_TRUE(monitorToggle(&bar)->isDisabled());
    // A disabled toggle is drawn faded, at 0.4 opacity.
    EXPECT_DOUBLE_EQ(drawnOpacity(monitorToggle(&bar)), 0.4);
    EXPECT_EQ(gainControl(&bar), nullptr);
    EXPECT_EQ(recordButton(&bar)->symbol(), "circle.fill");
    EXPECT_EQ(recordButton(&bar)->labelText(), "Record");
    EXPECT_FALSE(sourcesButton(&bar)->isActive());

    click(monitorToggle(&bar));
    settle();
    // settle() gives any request time to arrive; the disabled toggle must have sent no /monitor.
    EXPECT_EQ(engine.count("/monitor"), 0);

    // No status counts as not recording: the press asks to start.
    click(recordButton(&bar));
    ASSERT_TRUE(waitForRequests("/status"));
    // The press sends start first and then the status read, in that order.
    EXPECT_EQ(engine.paths(), (QList<QString>{"/record/start", "/status"}));
}

TEST_F(EffectsToolbarTest, WithoutMicrophoneMonitorIsDisabledButTheGainStillShowsWhileMonitoring)
{
    editEngine([](DemoEngine& e) {
        e.hasMic = false;
        e.monitorMic = true;
        e.monitorGainDb = -12.5;
    });
    // The status is read before the bar is built, so the bar is drawn from it at construction.
    readStatus();
    EffectsToolbar bar(client);
    EXPECT_TRUE(monitorToggle(&bar)->isDisabled());
    EXPECT_TRUE(monitorToggle(&bar)->isOn());
    ASSERT_NE(gainControl(&bar), nullptr);
    EXPECT_EQ(readout(gainControl(&bar))->text(), "-12.5");
}

struct GainCase {
    const char* why;
    double db;
    const char* readout;
};

TEST_F(EffectsToolbarTest, MonitoringPutsTheGainBetweenMonitorAndRecord)
{
    // Readouts use a signed one-decimal form: 0 reads "+0.0", 24 reads "+24.0", -12.5 reads
    // "-12.5".
    const GainCase cases[] = {{"zero", 0, "+0.0"}, {"negative half step", -12.5, "-12.5"}, {"top", 24, "+24.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        editEngine([&](DemoEngine& e) {
            e.monitorMic = true;
            e.monitorGainDb = c.db;
        });
        readStatus();
        // A fresh bar for each case, built after that case's engine edit and status read.
        EffectsToolbar bar(client);
        ASSERT_NE(gainControl(&bar), nullptr);
        EXPECT_TRUE(monitorToggle(&bar)->isOn());
        EXPECT_FALSE(monitorToggle(&bar)->isDisabled());
        // The gain control shares the toggle's horizontal layout; if the toggle is at index i,
        // gain must be at i+1 and record at i+2.
        auto* row = static_cast<QHBoxLayout*>(gainControl(&bar)->parentWidget()->layout());
        EXPECT_EQ(row->indexOf(gainControl(&bar)), row->indexOf(monitorToggle(&bar)) + 1);
        EXPECT_EQ(row->indexOf(recordButton(&bar)), row->indexOf(gainControl(&bar)) + 1);
        EXPECT_EQ(readout(gainControl(&bar))->text(), c.readout);
    }
}

TEST_F(EffectsToolbarTest, NarrowPanelKeepsTheSliderWholeAndDropsCaptionsFromTheRight)
{
    editEngine([](DemoEngine& e) { e.monitorMic = true; });
    readStatus();
    EffectsToolbar bar(client);
    // A zero minimum width lets the panel shrink freely; items that no longer fit lose captions
    // instead.
    EXPECT_EQ(bar.minimumSizeHint().width(), 0) << "the row never widens the panel";
    // At 330 px not every caption fits, so some must be dropped.
    bar.resize(330, bar.sizeHint().height());
    present(bar);
    ASSERT_NE(gainControl(&bar), nullptr);
    EXPECT_EQ(gainSlider(gainControl(&bar))->width(), MonitorGainControl::kSliderWidth);
    for (QWidget* item : std::initializer_list<QWidget*>{monitorToggle(&bar), gainControl(&bar), recordButton(&bar),
                                                         retroButton(&bar), presetsButton(&bar), sourcesButton(&bar)}) {
        // Each item keeps its size-hint width, and its right edge mapped into the bar stays within
        // the bar's width: captions go, items are neither squeezed nor pushed out.
        EXPECT_EQ(item->width(), item->sizeHint().width()) << item->objectName().toStdString() << " is squeezed";
        EXPECT_LE(item->mapTo(&bar, QPoint(item->width(), 0)).x(), bar.width())
            << item->objectName().toStdString() << " runs past the row";
    }
    // The rightmost caption goes first, and a button without its caption
    // still says what it is.
    EXPECT_FALSE(sourcesButton(&bar)->captionShown());
    EXPECT_TRUE(monitorToggle(&bar)->captionShown());
    // With its caption hidden, the button's accessible name and tooltip still carry the caption
    // text.
    EXPECT_EQ(sourcesButton(&bar)->accessibleName(), "Sources");
    EXPECT_EQ(sourcesButton(&bar)->toolTip(), "Sources");

    // With room, every caption is back.
    bar.resize(600, bar.height());
    // Lets the resize's layout pass run before the captions are checked.
    QCoreApplication::processEvents();
    for (ToolbarButton* button : {recordButton(&bar), retroButton(&bar), presetsButton(&bar), sourcesButton(&bar)}) {
        EXPECT_TRUE(button->captionShown()) << button->objectName().toStdString();
        // Tooltips are empty while captions show; they stand in only for a hidden caption.
        EXPECT_TRUE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    }
    EXPECT_EQ(gainSlider(gainControl(&bar))->width(), MonitorGainControl::kSliderWidth);
}

TEST_F(EffectsToolbarTest, GainControlComesAndGoesWithMonitoringAndStartsAfresh)
{
    readStatus();
    EffectsToolbar bar(client);
    EXPECT_EQ(gainControl(&bar), nullptr);

    engine.clearRequests();  // the status read above is not the one the toggle causes
    click(monitorToggle(&bar));
    ASSERT_TRUE(waitForRequests("/status"));
    // The first press sends on=true in the /monitor body; the second press below sends on=false.
    EXPECT_TRUE(lastBody("/monitor").value("on").toBool());
    ASSERT_EVENTUALLY_TRUE(gainControl(&bar) != nullptr);
    // A newly shown gain control holds no drag value of its own, so it shows the engine's gain.
    EXPECT_FALSE(gainControl(&bar)->hasLocalValue());

    engine.clearRequests();
    click(monitorToggle(&bar));
    ASSERT_TRUE(waitForRequests("/status"));
    EXPECT_FALSE(lastBody("/monitor").value("on").toBool());
    // Checked eventually, because the control goes only once the answer to the status read is
    // applied.
    EXPECT_EVENTUALLY_TRUE(gainControl(&bar) == nullptr);
}

TEST_F(EffectsToolbarTest, OneGainRequestAndOneStatusReadPerDrag)
{
    editEngine([](DemoEngine& e) { e.monitorMic = true; });
    readStatus();
    EffectsToolbar bar(client);
    present(bar);
    MonitorGainControl* gain = gainControl(&bar);
    ASSERT_NE(gain, nullptr);
    LWSlider* slider = gainSlider(gain);
    // Cleared after setup, so the expected list below holds only the drag's requests.
    engine.clearRequests();

    // Press on the knob (at 0 dB), then move left pixel by pixel until the knob
    // reads -6.5 or just past it (a pixel spans about two 0.5 dB steps).
    QPoint at = knobCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    // Stops at the slider's left edge or once the drag value reaches -6.5 dB. On every move the
    // readout must match the shown value as %+.1f, e.g. -6.5 reads "-6.5".
    while (at.x() > 0 && !(gain->hasLocalValue() && gain->dragValue() <= -6.5)) {
        at.rx() -= 1;
        QTest::mouseMove(slider, at);
        EXPECT_EQ(readout(gain)->text(), QString::asprintf("%+.1f", gain->shownValue()));
    }
    const double dragged = gain->dragValue();
    ASSERT_LE(dragged, -6.5);
    // The -7.5 bound allows one pixel's overshoot past -6.5.
    ASSERT_GE(dragged, -7.5);
    settle();
    // settle() waits long enough for a stray request to land; the drag itself must send none.
    EXPECT_TRUE(engine.paths().isEmpty()) << "nothing is sent while dragging";

    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitForRequests("/status"));
    // The release sends one /monitor/gain carrying the dragged value, then one status read.
    EXPECT_EQ(engine.paths(), (QList<QString>{"/monitor/gain", "/status"}));
    EXPECT_DOUBLE_EQ(lastBody("/monitor/gain").value("db").toDouble(), dragged);
    // The refreshed status carries the new gain, and the same control shows it.
    EXPECT_EQ(gainControl(&bar), gain);
    EXPECT_EVENTUALLY_EQ(readout(gain)->text(), QString::asprintf("%+.1f", dragged));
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
        EXPECT_EQ(recordButton(&bar)->symbol(), c.symbol);
        EXPECT_EQ(recordButton(&bar)->labelText(), c.label);
        EXPECT_EQ(recordButton(&bar)->accessibleName(), c.label);
        EXPECT_EQ(recordButton(&bar)->isActive(), c.recording);
        // The record button is marked destructive in both states.
        EXPECT_TRUE(recordButton(&bar)->isDestructive());

        engine.clearRequests();
        click(recordButton(&bar));
        ASSERT_TRUE(waitForRequests("/status"));
        EXPECT_EQ(engine.paths(), (QList<QString>{c.request, "/status"}));
        // Only the refreshed status changes the button.
        EXPECT_EVENTUALLY_EQ(recordButton(&bar)->isActive(), !c.recording);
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
    // Cleared after the second read, so index 0 of the paths is the press's own request.
    engine.clearRequests();
    click(recordButton(&bar));
    ASSERT_TRUE(waitForRequests("/status"));
    // The bar was drawn while not recording; a stop request shows the press consulted the newer
    // status.
    EXPECT_EQ(engine.paths().value(0), "/record/stop");
}

TEST_F(EffectsToolbarTest, RetroSendsItsRequestAndReadsNothing)
{
    readStatus();
    EffectsToolbar bar(client);
    engine.clearRequests();
    click(retroButton(&bar));
    ASSERT_TRUE(waitForRequests("/retrospective/dump"));
    settle();  // a read would follow the answer by now
    EXPECT_EQ(engine.paths(), QList<QString>{"/retrospective/dump"});
    // The retro button shows no active state after its press.
    EXPECT_FALSE(retroButton(&bar)->isActive());
}

struct SourcesCase {
    const char* why;
    // nullopt leaves tapped pids out of the status, unlike an empty list; neither highlights the
    // button.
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
        EXPECT_EQ(sourcesButton(&bar)->isActive(), c.highlighted);
        // An open sources popover highlights the button whatever the tapped pids are; closing it
        // returns the button to the status-based state.
        bar.setShowSources(true);
        EXPECT_TRUE(sourcesButton(&bar)->isActive());
        bar.setShowSources(false);
        EXPECT_EQ(sourcesButton(&bar)->isActive(), c.highlighted);
    }
}

TEST_F(EffectsToolbarTest, PresetsPressedTwiceOpensThenClosesItsPopover)
{
    readStatus();
    EffectsToolbar bar(client);
    present(bar);
    EXPECT_FALSE(presetsButton(&bar)->isActive());

    click(presetsButton(&bar));
    // Opening is seen right after the click; closing is checked eventually, since the popover goes
    // away later.
    EXPECT_TRUE(bar.showPresets());
    EXPECT_TRUE(presetsButton(&bar)->isActive());
    ASSERT_NE(presetsPopover(&bar), nullptr);
    EXPECT_TRUE(presetsPopover(&bar)->isVisible());

    click(presetsButton(&bar));
    EXPECT_EVENTUALLY_FALSE(bar.showPresets());
    EXPECT_EVENTUALLY_FALSE(presetsButton(&bar)->isActive());
    EXPECT_EVENTUALLY_TRUE(presetsPopover(&bar) == nullptr);
    // Opening and closing the presets popover must send no /presets request.
    EXPECT_EQ(engine.count("/presets"), 0) << "the button itself talks to no engine";
}

}  // namespace
