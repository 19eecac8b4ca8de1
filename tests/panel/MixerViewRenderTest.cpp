// The root view drawn as the panel shows it (360 x 760 at 2x) on each tab with
// the demo engine's state. Set HARMOVA_RENDER_DIR to keep the pictures.
#include "RootViewTesting.h"

#include "panel/MixerView.h"
#include "kit/LW.h"
#include "support/RenderAt2x.h"

#include <QDir>

#include <functional>

namespace {

struct RenderCase {
    const char* name;
    MainTab tab;
    std::function<void(DemoEngine&)> engineState;
    bool reachable = true;
};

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
    settle();

    const QImage image = renderAt2x(&view);
    EXPECT_EQ(image.size(), QSize(720, 1520));
    // The panel's black shows along the left edge, below the top bar.
    EXPECT_TRUE(closeTo(image.pixelColor(2, 300), LW::bgDeep));
    // Something was drawn: the picture is not one flat colour.
    int lit = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            lit += image.pixelColor(x, y) != LW::bgDeep;
    EXPECT_GT(lit, 100);

    const QString dir = qEnvironmentVariable("HARMOVA_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(c.name) + ".png")));
    }
}

const RenderCase kRenderCases[] = {
    {"main", MainTab::mixer, [](DemoEngine& e) { e.recording = true; }},
    {"effects", MainTab::effects,
     [](DemoEngine& e) {
         e.monitorMic = true;
         e.monitorGainDb = -6.5;
         e.recording = true;
         e.tappedPids = std::vector<std::int64_t>{4242};
     }},
    {"effects_not_running", MainTab::effects,
     [](DemoEngine& e) {
         e.running = false;
         e.statusText = "Audio capture is not permitted for this program; allow it in the system settings and "
                        "start the engine again";
     }},
    {"effects_offline", MainTab::effects, [](DemoEngine&) {}, false},
};

INSTANTIATE_TEST_SUITE_P(States, MixerViewRenderTest, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
