// The panel opens whole on screens shorter than it, under a window manager
// (openbox): its frame, title bar included, inside the screen; the title, the
// tab headings and the status bar in sight; what does not fit scrolls. The
// build runs these cases on small screens and at twice the scale (see
// tests/live/CMakeLists.txt), where the panel's 760 points do not fit.
#include "ManagedPanelTesting.h"

#include "app/FloatingPanel.h"
#include "kit/LWText.h"
#include "panel/MixerView.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The frame and what it is made of: the window and the margins the manager's frame adds.
std::string describeFrame(const QWindow* window)
{
    const QMargins m = window->frameMargins();
    return describe(window->frameGeometry()) + " (the window " + describe(window->geometry()) +
        QStringLiteral(", margins %1 %2 %3 %4)").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom()).toStdString();
}

// A piece of the panel that must stay in sight.
struct Piece {
    const char* name;
    std::function<QWidget*(QWidget* panel)> find;
};

QWidget* title(QWidget* panel)
{
    for (LWText* text : panel->findChildren<LWText*>())
        if (text->text() == QLatin1String("Harmova") && text->isVisible())
            return text;
    return nullptr;
}

const Piece kPieces[] = {
    {"the title", title},
    {"the tab headings", [](QWidget* panel) { return panel->findChild<QWidget*>(QStringLiteral("tabHeading")); }},
    {"the status bar", [](QWidget* panel) { return panel->findChild<QWidget*>(QStringLiteral("statusBar")); }},
};

struct TabCase {
    const char* name;
    MainTab::Value tab;
};
void PrintTo(const TabCase& c, std::ostream* out)
{
    *out << c.name;
}

using PanelOnSmallScreen = ManagedPanelTest<TabCase>;

TEST_P(PanelOnSmallScreen, OpensWholeOnTheScreenWithItsChromeInSightAndTheRestScrolling)
{
    const TabCase& c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(screen.height(), FloatingPanel::kContentSize.height()) << "this screen holds the whole panel";

    FloatingPanel panel(new MixerView(client, c.tab));
    showWindow(panel);
    ASSERT_TRUE(waitFor([&] { return !panel.windowHandle()->frameMargins().isNull(); }, 10s)) << "no frame";
    // Placed once the manager has framed it.
    EXPECT_TRUE(waitFor([&] { return screen.contains(panel.windowHandle()->frameGeometry()); }, 5s))
        << "the panel's frame " << describeFrame(panel.windowHandle()) << " leaves the screen "
        << describe(screen);
    QTest::qWait(300);
    EXPECT_TRUE(screen.contains(panel.windowHandle()->frameGeometry()))
        << "the panel's frame " << describeFrame(panel.windowHandle()) << " leaves the screen "
        << describe(screen);

    // The layout settles after the placement: on a loaded machine the pieces
    // may take their final places a moment after the frame has its own.
    waitFor(
        [&] {
            for (const Piece& piece : kPieces) {
                QWidget* widget = piece.find(&panel);
                if (!widget || !widget->isVisible() || !panel.geometry().contains(globalRect(widget)) ||
                    !screen.contains(globalRect(widget)))
                    return false;
            }
            return true;
        },
        10s);
    for (const Piece& piece : kPieces) {
        QWidget* widget = piece.find(&panel);
        ASSERT_NE(widget, nullptr) << piece.name;
        EXPECT_TRUE(widget->isVisible()) << piece.name;
        const QRect shown = globalRect(widget);
        EXPECT_TRUE(panel.geometry().contains(shown))
            << piece.name << " at " << describe(shown) << " is cut off by the panel " << describe(panel.geometry());
        EXPECT_TRUE(screen.contains(shown)) << piece.name << " at " << describe(shown) << " is off the screen";
    }

    // The page's own scroll area holds what does not fit, and can show all of it.
    if (c.tab == MainTab::effects) {
        auto* page = panel.findChild<QWidget*>(QStringLiteral("effectsPage"));
        ASSERT_NE(page, nullptr);
        auto* scroll = page->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        waitFor(
            [&] {
                return scroll->verticalScrollBar()->maximum() + scroll->viewport()->height() >=
                       scroll->widget()->sizeHint().height();
            },
            10s);
        EXPECT_TRUE(panel.geometry().contains(globalRect(scroll->viewport())));
        EXPECT_GE(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(),
                  scroll->widget()->sizeHint().height())
            << "part of the racks cannot be scrolled to";
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, PanelOnSmallScreen,
                         ::testing::Values(TabCase{"Effects", MainTab::effects}, TabCase{"Mixer", MainTab::mixer}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
