// The root view drawn as the panel shows it (360 x 760 at 2x) on each tab with
// the demo engine's state. Set HARMOVA_RENDER_DIR to keep the pictures.
#include "RootViewTesting.h"

#include "kit/LW.h"
#include "kit/StatusDot.h"
#include "panel/MixerView.h"
#include "panel/MonitorGainControl.h"
#include "panel/PermissionBanner.h"
#include "panel/RecordingBadge.h"
#include "panel/StatusBar.h"
#include "panel/TopBar.h"
#include "support/RenderAt2x.h"

#include <QDir>

#include <functional>

namespace {

// What tells a state apart on the picture: the colour of the top bar's
// connection dot and of the status bar's engine dot (none: not drawn), and
// whether the recording badge, the permission banner and the monitor's gain
// control are drawn.
struct Marks {
    QColor connection;
    QColor engine;
    bool recording;
    bool banner;
    bool monitorGain;
};

struct RenderCase {
    const char* name;
    MainTab tab;
    std::function<void(DemoEngine&)> engineState;
    bool reachable;
    Marks marks;
};

// The dots are found by their place in the view, as a person sees them.
StatusDot* connectionDot(QWidget& view)
{
    for (StatusDot* dot : view.findChild<TopBar*>()->findChildren<StatusDot*>())
        if (!qobject_cast<RecordingBadge*>(dot->parentWidget()))
            return dot;
    return nullptr;
}

class MixerViewRenderTest : public RootViewTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(MixerViewRenderTest, DrawsTheDemoStateAtTwiceThePointSize)
{
    const RenderCase& c = GetParam();
    editEngine(c.engineState);
    readAll();
    await(client.fetchAppRoutes());
    if (!c.reachable) {
        engine.answer("/status", 503, "down");
        readStatus();
    }
    MixerView view(client, c.tab);
    view.resize(360, 760);
    present(view);

    const QImage image = renderAt2x(&view);
    EXPECT_EQ(image.size(), QSize(720, 1520));
    // The panel's black shows along the left edge, below the top bar.
    EXPECT_TRUE(closeTo(image.pixelColor(2, 300), LW::bgDeep));

    const Marks& m = c.marks;
    EXPECT_TRUE(drawnOver(image, &view, connectionDot(view), m.connection)) << "connection dot";
    auto* statusBar = view.findChild<StatusBar*>();
    ASSERT_NE(statusBar, nullptr);
    if (m.engine.isValid())
        EXPECT_TRUE(drawnOver(image, &view, statusBar->findChild<StatusDot*>(), m.engine)) << "engine dot";
    else
        EXPECT_FALSE(drawnOver(image, &view, statusBar, LW::meterGreen)) << "engine dot";
    // The badge's red, anywhere in the top bar, and the banner's words.
    EXPECT_EQ(drawnOver(image, &view, view.findChild<TopBar*>(), LW::recActive, 8), m.recording) << "recording badge";
    EXPECT_EQ(drawnOver(image, &view, view.findChild<PermissionBanner*>(), LW::textPrimary, 40), m.banner)
        << "permission banner";
    EXPECT_EQ(drawnOver(image, &view, view.findChild<MonitorGainControl*>(), LW::copper, 8), m.monitorGain)
        << "monitor gain";

    const QString dir = qEnvironmentVariable("HARMOVA_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(c.name) + ".png")));
    }
}

const RenderCase kRenderCases[] = {
    {"main",
     MainTab::mixer,
     [](DemoEngine& e) { e.recording = true; },
     true,
     {LW::meterGreen, LW::meterGreen, true, false, false}},
    {"effects",
     MainTab::effects,
     [](DemoEngine& e) {
         e.monitorMic = true;
         e.monitorGainDb = -6.5;
         e.recording = true;
         e.tappedPids = std::vector<std::int64_t>{4242};
     },
     true,
     {LW::meterGreen, LW::meterGreen, true, false, true}},
    {"effects_not_running",
     MainTab::effects,
     [](DemoEngine& e) {
         e.running = false;
         e.statusText = "Audio capture is not permitted for this program; allow it in the system settings and "
                        "start the engine again";
     },
     true,
     {LW::meterGreen, LW::meterYellow, false, true, false}},
    {"effects_offline", MainTab::effects, [](DemoEngine&) {}, false, {LW::recRed, QColor(), false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(States, MixerViewRenderTest, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
