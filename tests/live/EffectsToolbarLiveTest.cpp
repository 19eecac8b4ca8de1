// The toolbar row with monitoring on, as the X server shows it at the panel's
// widths: the monitor-gain slider keeps its full length, so a short drag is a
// small change of gain, and every item of the row stays whole inside the row.
#include "LiveTesting.h"

#include "FakeEngine.h"
#include "app/FloatingPanel.h"
#include "engine/ApiClient.h"
#include "panel/EffectsToolbar.h"
#include "panel/MixerView.h"
#include "panel/MonitorGainControl.h"

#include <QSlider>

namespace {

class EffectsToolbarLive : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        engine.answerStatus(QStringLiteral("/meters"), 503);
        engine.state().edit([](DemoEngine& e) { e.monitorMic = true; });
        ASSERT_TRUE(readEngineState(client));
    }

    FakeEngine engine{0, true};
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
};

TEST_P(EffectsToolbarLive, TheGainSliderKeepsItsLengthAndTheRowStaysInsideThePanel)
{
    FloatingPanel panel(new MixerView(client, MainTab::effects));
    panel.resize(GetParam(), panel.height());
    showWindow(panel);
    ASSERT_EQ(panel.width(), GetParam());
    QWidget* gain = nullptr;
    ASSERT_TRUE(waitFor([&] { return (gain = panel.findChild<QWidget*>(QStringLiteral("monitorGain"))); }));
    QTest::qWait(200);

    auto* slider = gain->findChild<QSlider*>(QStringLiteral("gainSlider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_GE(slider->width(), MonitorGainControl::kSliderWidth) << "at a panel width of " << GetParam();

    auto* toolbar = panel.findChild<EffectsToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    const QRect inside = globalRect(toolbar);
    for (const char* item : {"monitor", "monitorGain", "record", "retro", "presets", "sources"}) {
        QWidget* widget = panel.findChild<QWidget*>(QString::fromLatin1(item));
        ASSERT_NE(widget, nullptr) << item;
        const QRect shown = globalRect(widget);
        EXPECT_TRUE(inside.contains(shown)) << item << " runs past the row at a panel width of " << GetParam() << ": "
                                            << shown.right() << " > " << inside.right();
        EXPECT_EQ(widget->width(), widget->sizeHint().width()) << item << " is squeezed";
    }
}

// The panel's standard width, and its narrowest.
INSTANTIATE_TEST_SUITE_P(PanelWidths, EffectsToolbarLive,
                         ::testing::Values(FloatingPanel::kContentSize.width(), MixerView::kMinimumSize.width()));

}  // namespace
