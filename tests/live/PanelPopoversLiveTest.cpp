// The panel's pop-ups as a user meets them on a 1440x900 screen with no
// window manager: opened and closed by real clicks, placed by the X server.
// A pop-up must never cover the control it hangs from (a second click on that
// control would land in the pop-up instead), must close, and only close, on
// that second click, and must be dark.
#include "LiveTesting.h"
#include "PanelAnchors.h"

#include "FakeEngine.h"
#include "app/FloatingPanel.h"
#include "engine/ApiClient.h"
#include "panel/MixerView.h"
#include "support/FindChild.h"
#include "support/TestPaths.h"

#include <QCoroTask>
#include <QToolTip>

namespace {

enum class PanelPlace { Default, NearBottom };

struct Anchor {
    const char* name;
    // Finds the control, opening first what it stands in, if anything.
    std::function<QWidget*(QWidget* panel)> find;
    MainTab::Value tab = MainTab::effects;
};
void PrintTo(const Anchor& anchor, std::ostream* out)
{
    *out << anchor.name;
}

// The output menu's button of the first application row (the panel on the
// mixer tab); waits for the running applications to be listed.
QWidget* firstAppRowOutput(QWidget* panel)
{
    QWidget* button = nullptr;
    waitFor([&] { return (button = childIfAny<QWidget>(panel, "outputMenuButton")) != nullptr; });
    return button;
}

// "Add" of the preferred outputs, in the settings pop-up, which this opens.
QWidget* preferredOutputsAdd(QWidget* panel)
{
    xClick(byAccessibleName(panel, QStringLiteral("Settings")));
    if (!waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        return nullptr;
    QTest::qWait(300);  // the settings settle before their control is measured
    return child<QWidget>(QApplication::activePopupWidget(), "priorityAdd");
}

const Anchor kAnchors[] = {
    {"OutputDeviceCapsule", outputDeviceCapsule},
    {"MicFxAddEffect", [](QWidget* panel) { return addEffectOf(panel, QStringLiteral("mic")); }},
    {"SystemFxAddEffect", [](QWidget* panel) { return addEffectOf(panel, QStringLiteral("sys")); }},
    {"Presets", [](QWidget* panel) { return byAccessibleName(panel, QStringLiteral("Presets")); }},
    {"Sources", [](QWidget* panel) { return byAccessibleName(panel, QStringLiteral("Sources")); }},
    {"Settings", [](QWidget* panel) { return byAccessibleName(panel, QStringLiteral("Settings")); }},
    {"AppRowOutputMenu", firstAppRowOutput, MainTab::mixer},
    {"PreferredOutputsAdd", preferredOutputsAdd},
};

// Requests that change the engine's state.
int changes(const FakeEngine& engine)
{
    int count = 0;
    for (const FakeEngine::Request& request : engine.requests())
        count += request.method != QLatin1String("GET");
    return count;
}

class PanelLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demonstration applications, so the sources list has rows.
        qputenv("XDG_DATA_DIRS", QByteArray(testPaths::demoAppsDir) + ":/usr/local/share:/usr/share");
        qputenv("LUDWELL_DEMO_APPS", "com.harborlight.music,org.wavefront.browser,com.parlance.voicechat");
        ASSERT_TRUE(readEngineState(client));
    }

    // The panel on the Effects tab, at its first place or with its bottom
    // edge 4 points above the screen's.
    void showPanel(PanelPlace place, MainTab::Value tab = MainTab::effects)
    {
        panel = std::make_unique<FloatingPanel>(new MixerView(client, tab));
        if (place == PanelPlace::NearBottom) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            panel->move(panel->x(), area.bottom() - panel->height() - 4);
        }
        showWindow(*panel);
        QTest::qWait(200);
    }

    FakeEngine engine{0, true};
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    std::unique_ptr<FloatingPanel> panel;
};

class PanelPopoverLive : public PanelLive, public ::testing::WithParamInterface<std::tuple<Anchor, PanelPlace>> {};

TEST_P(PanelPopoverLive, OpensBesideItsControlDarkAndASecondClickOnlyClosesIt)
{
    const auto& [anchorCase, place] = GetParam();
    showPanel(place, anchorCase.tab);
    QWidget* anchor = anchorCase.find(panel.get());
    ASSERT_NE(anchor, nullptr);
    const QRect anchorRect = globalRect(anchor);
    ASSERT_TRUE(panel->screen()->geometry().contains(anchorRect));
    // A control inside a pop-up opens its own over that one.
    QWidget* const under = QApplication::activePopupWidget();

    xClick(anchor);
    ASSERT_TRUE(waitFor([under] {
        return QApplication::activePopupWidget() != nullptr && QApplication::activePopupWidget() != under;
    }));
    QWidget* popup = QApplication::activePopupWidget();
    QTest::qWait(300);  // let the content settle (lists fill, sizes change)

    const QRect placed = popup->frameGeometry();
    EXPECT_FALSE(placed.intersects(anchorRect))
        << "pop-up " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height()
        << " covers its control at " << anchorRect.x() << "," << anchorRect.y() << " " << anchorRect.width() << "x"
        << anchorRect.height();
    EXPECT_TRUE(popup->screen()->availableGeometry().contains(placed))
        << "pop-up leaves the screen: " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
        << placed.height();
    expectDark(grabFromServer(popup), anchorCase.name);

    const int changesBefore = changes(engine);
    xClick(anchorRect.center());
    EXPECT_TRUE(waitFor([under] { return QApplication::activePopupWidget() == under; }));
    QTest::qWait(400);
    EXPECT_EQ(QApplication::activePopupWidget(), under) << "the second click opened the pop-up again";
    EXPECT_EQ(changes(engine), changesBefore) << "the second click changed something";
    EXPECT_EQ(engine.count(QStringLiteral("/devices/output")), 0);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Anchor, PanelPlace>>& info)
{
    const auto& [anchor, place] = info.param;
    return std::string(anchor.name) + (place == PanelPlace::Default ? "_AtDefaultPlace" : "_NearScreenBottom");
}

INSTANTIATE_TEST_SUITE_P(Anchors, PanelPopoverLive,
                         ::testing::Combine(::testing::ValuesIn(kAnchors),
                                            ::testing::Values(PanelPlace::Default, PanelPlace::NearBottom)),
                         caseName);

TEST_F(PanelLive, TooltipsAreDark)
{
    showPanel(PanelPlace::Default);
    QWidget* gear = byAccessibleName(panel.get(), QStringLiteral("Settings"));
    ASSERT_NE(gear, nullptr);
    ASSERT_FALSE(gear->toolTip().isEmpty());
    // What hovering does: the widget answers a help event with its tooltip.
    const QPoint at = gear->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, gear->mapToGlobal(at));
    QApplication::sendEvent(gear, &help);
    QWidget* tip = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("QTipLabel") && window->isVisible())
                tip = window;
        return tip != nullptr;
    }));
    QTest::qWait(200);
    ASSERT_TRUE(tip->isVisible());
    const QImage shown = grabFromServer(tip);
    EXPECT_FALSE(shown.isNull()) << tip->winId() << " " << tip->width() << "x" << tip->height();
    // A one-word tooltip is small: its text and frame are a good part of it.
    expectDark(shown, "tooltip", 0.4);
}

}  // namespace
