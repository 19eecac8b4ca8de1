// Moving the panel by its background under a window manager (openbox), with
// real pointer input: a drag moves it and the move ends with the button's
// release; a click whose press and release come at once, as a touchpad tap
// does, moves nothing, however the pointer moves afterwards.
#include "ManagedPanelTesting.h"

#include "app/FloatingPanel.h"
#include "panel/MixerView.h"

#include <QRegularExpression>

namespace {

// In the top bar between the title and the gear: background.
constexpr QPoint kBackground{200, 20};

// Where the X server has the window now. Qt hears of a move by the window
// manager only once the move ends.
QPoint serverPosition(const QWidget& window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::number(window.winId())});
    if (!query.waitForFinished(5000))
        return {};
    // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH\n"
    static const QRegularExpression position(QStringLiteral("Position: (-?\\d+),(-?\\d+)"));
    const QRegularExpressionMatch match = position.match(QString::fromLatin1(query.readAllStandardOutput()));
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint();
}

struct Gesture {
    const char* name;
    // Done with the pointer on the background point.
    std::function<void(QPoint)> perform;
    QPoint moveBy;  // what the gesture moves the panel by
    // How far the panel may end from there: a window manager's move starts
    // from where the pointer is when it takes over, which on a busy machine
    // can be a step of the drag behind.
    int slack;
};
void PrintTo(const Gesture& gesture, std::ostream* out)
{
    *out << gesture.name;
}

const Gesture kGestures[] = {
    {"ZeroLengthClick",
     [](QPoint from) {
         xdotool(QStringList{QStringLiteral("mousemove")} + xPoint(from));
         QTest::qWait(300);
         // Press and release in one call: no time between them.
         xdotool({QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mouseup"), QStringLiteral("1")});
     },
     {0, 0},
     0},
    {"Drag", [](QPoint from) { xDrag(from, from + QPoint(-150, 20)); }, {-150, 20}, 20},
};

using PanelPointer = ManagedPanelTest<Gesture>;

// The panel's place once it has stopped moving.
QPoint settledPosition(const QWidget& window)
{
    QPoint last = serverPosition(window), now;
    waitFor([&] {
        QTest::qWait(100);
        now = serverPosition(window);
        return std::exchange(last, now) == now;
    });
    return now;
}

TEST_P(PanelPointer, TheBackgroundMovesThePanelOnlyWhileItsButtonIsDown)
{
    const Gesture& gesture = GetParam();
    FloatingPanel panel(new MixerView(client, MainTab::effects));
    showWindow(panel);
    // Active, as the program shows it: the manager passes presses straight on.
    panel.activateWindow();
    ASSERT_TRUE(waitFor([&] { return panel.isActiveWindow(); }));
    // The manager has framed the panel; it stands away from the screen's edges,
    // which the manager makes sticky.
    ASSERT_TRUE(waitFor([&] { return !panel.windowHandle()->frameMargins().isNull(); }, 10s)) << "no frame";
    panel.windowHandle()->setFramePosition(QPoint(500, 60));
    ASSERT_TRUE(waitFor([&] { return panel.windowHandle()->framePosition() == QPoint(500, 60); }, 5s));
    const QPoint before = settledPosition(panel);
    const QPoint press = panel.mapToGlobal(kBackground);

    gesture.perform(press);
    const QPoint expected = before + gesture.moveBy;
    const QPoint moved = settledPosition(panel);
    EXPECT_LE((moved - expected).manhattanLength(), gesture.slack)
        << gesture.name << ": the panel is at " << moved.x() << "," << moved.y() << ", not " << expected.x() << ","
        << expected.y();

    // The button is up: the pointer wandering off must leave the panel where it is.
    const QPoint released = QCursor::pos();
    for (int step = 1; step <= 10; ++step) {
        xdotool(QStringList{QStringLiteral("mousemove")} + xPoint(released + QPoint(15 * step, 10 * step)));
        QTest::qWait(30);
    }
    QTest::qWait(500);
    const QPoint after = serverPosition(panel);
    EXPECT_EQ(after, moved) << gesture.name << ": the panel followed the pointer with no button down, to " << after.x()
                            << "," << after.y();
}

INSTANTIATE_TEST_SUITE_P(Gestures, PanelPointer, ::testing::ValuesIn(kGestures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
