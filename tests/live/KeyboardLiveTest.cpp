// The panel with the keyboard alone, on a real X server with real key
// strokes (xdotool through XTest) and Qt's accessibility bridge active, as a
// screen reader would have it: Tab reaches every control in reading order and
// the reader is told where the focus is; the keys operate the controls;
// every pop-up takes the keyboard when it opens, and Escape closes only the
// innermost one, the focus going back to the control that opened it. At every
// stop the screen shows the copper ring whole round the focused control (or a
// list's current row).
#include "LiveTesting.h"
#include "PanelAnchors.h"

#include "FakeEngine.h"
#include "app/FloatingPanel.h"
#include "app/KeyMonitor.h"
#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWKeyboard.h"
#include "kit/LWPopover.h"
#include "panel/MixerView.h"
#include "support/TestPaths.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QByteArrayList>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>

namespace {

// What the bridge is told of the focus: each focus event's object.
class FocusAnnouncements {
public:
    FocusAnnouncements() : m_previous(QAccessible::installUpdateHandler(&record)) { seen().clear(); }
    ~FocusAnnouncements() { QAccessible::installUpdateHandler(m_previous); }

    static QList<QPointer<QObject>>& seen()
    {
        static QList<QPointer<QObject>> list;
        return list;
    }

private:
    static void record(QAccessibleEvent* event)
    {
        if (event->type() == QAccessible::Focus)
            seen() << event->object();
    }
    QAccessible::UpdateHandler m_previous;
};

// The focused control as a screen reader reads it: "<role> <name>".
QString focusedAsRead()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("(nothing)");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
    if (!iface)
        return QStringLiteral("(unreadable)");
    const QString role = iface->role() == QAccessible::Slider ? QStringLiteral("slider")
        : iface->role() == QAccessible::EditableText          ? QStringLiteral("field")
        : iface->role() == QAccessible::PageTab               ? QStringLiteral("tab")
        : iface->role() == QAccessible::List                  ? QStringLiteral("list")
                                                              : QStringLiteral("button");
    return role + QLatin1Char(' ') + iface->text(QAccessible::Name);
}

QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    QAccessibleInterface* iface = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// What the ring goes round, in global points: the focused control, or the
// current row of a list whose rows are not widgets.
QRect ringTarget(const QWidget* focused)
{
    if (const auto* list = qobject_cast<const QAbstractItemView*>(focused); list && list->currentIndex().isValid()) {
        const QRect row = list->visualRect(list->currentIndex()) & list->viewport()->rect();
        if (!row.isEmpty())
            return QRect(list->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    return globalRect(focused);
}

// The sides of a ring round `target` (global points) that the screen does
// not show. A side shows when nearly every line across the middle half of it
// meets the palette's copper between just inside the edge (a control at its
// window's edge has the ring drawn on it) and a few points outside.
QStringList missingRingSides(const QRect& target)
{
    const QImage screen = grabScreen();
    const qreal scale = qreal(screen.width()) / QGuiApplication::primaryScreen()->geometry().width();
    const QColor copper = LW::copper;
    const auto isCopper = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height())
            return false;
        const QRgb p = screen.pixel(x, y);
        return std::abs(qRed(p) - copper.red()) <= 24 && std::abs(qGreen(p) - copper.green()) <= 24 &&
            std::abs(qBlue(p) - copper.blue()) <= 24;
    };
    constexpr qreal inside = 2, outside = 6;
    const QRectF edges(QPointF(target.topLeft()) * scale, QSizeF(target.size()) * scale);
    struct Side {
        const char* name;
        bool horizontal;  // the side runs along x
        qreal at;  // its edge across, in device pixels
        int outward;  // +1: outside is further along the axis
    };
    const Side sides[] = {{"top", true, edges.top(), -1},
                          {"bottom", true, edges.bottom(), +1},
                          {"left", false, edges.left(), -1},
                          {"right", false, edges.right(), +1}};
    QStringList missing;
    for (const Side& side : sides) {
        const qreal from = side.horizontal ? edges.left() : edges.top();
        const qreal length = side.horizontal ? edges.width() : edges.height();
        int lines = 0, met = 0;
        for (int along = int(from + length / 4); along < int(from + 3 * length / 4); ++along) {
            ++lines;
            for (int d = int(-inside * scale); d <= int(outside * scale); ++d) {
                const int across = int(side.at) + side.outward * d;
                if (side.horizontal ? isCopper(along, across) : isCopper(across, along)) {
                    ++met;
                    break;
                }
            }
        }
        if (lines == 0 || met < lines * 9 / 10)
            missing << QString::fromUtf8(side.name);
    }
    return missing;
}

// Waits briefly for the ring round the focused control to be whole on the
// screen: the sides still missing then ("top bottom"), "" when it is whole.
std::string ringSidesMissingAroundFocus()
{
    QStringList missing{QStringLiteral("(nothing focused)")};
    waitFor(
        [&] {
            QWidget* focused = QApplication::focusWidget();
            missing = focused ? missingRingSides(ringTarget(focused)) : missing;
            return missing.isEmpty();
        },
        1500ms);
    return missing.join(QLatin1Char(' ')).toStdString();
}

class KeyboardLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_DIRS", QByteArray(testPaths::demoAppsDir) + ":/usr/local/share:/usr/share");
        qputenv("LUDWELL_DEMO_APPS", "com.harborlight.music,org.wavefront.browser,com.parlance.voicechat");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        bus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(bus.waitForStarted(5000)) << "at-spi2-core is not installed";
        ASSERT_TRUE(waitFor([] { return QAccessible::isActive(); }, 20s)) << "the bridge never became active";
        ASSERT_TRUE(readEngineState(client));
    }

    void TearDown() override
    {
        panel.reset();
        bus.terminate();
        bus.waitForFinished(3000);
    }

    // The panel on `tab`, shown and holding the keyboard, with the program's
    // key watch hiding it.
    void showPanel(MainTab::Value tab)
    {
        panel = std::make_unique<FloatingPanel>(new MixerView(client, tab));
        monitor = std::make_unique<KeyMonitor>([this] { panel->hide(); });
        monitor->install();
        showWindow(*panel);
        panel->activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == panel.get(); }, 10s));
        if (tab == MainTab::mixer)  // the running applications are listed
            ASSERT_TRUE(waitFor([&] { return panel->findChild<QWidget*>(QStringLiteral("outputMenuButton")); }, 10s));
        QTest::qWait(300);
    }

    // Real key strokes, as xdotool names them ("Tab", "shift+Tab", "Return").
    static void keys(const QStringList& strokes)
    {
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + strokes);
        QTest::qWait(150);
    }
    static void key(const QString& stroke) { keys({stroke}); }

    // Tabs until the control read as `name` has the focus; false after a
    // whole round without it.
    static bool tabTo(const QString& name)
    {
        for (int i = 0; i < 80; ++i) {
            if (focusedName() == name)
                return true;
            key(QStringLiteral("Tab"));
        }
        return focusedName() == name;
    }

    // Tabs until `control` has the focus.
    static bool tabTo(const QWidget* control)
    {
        for (int i = 0; i < 80 && control; ++i) {
            if (QApplication::focusWidget() == control)
                return true;
            key(QStringLiteral("Tab"));
        }
        return control && QApplication::focusWidget() == control;
    }

    // The focused node as a screen reader reads it over AT-SPI
    // (read-atspi-tree.py): {"role", "name"}. The event loop turns meanwhile,
    // so this program can answer.
    static QJsonObject focusedOverTheBus()
    {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QString::fromUtf8(testPaths::atspiReader), QCoreApplication::applicationName(),
                      QStringLiteral("focused")});
        EXPECT_TRUE(reader.waitForStarted(5000)) << "python3 is not installed";
        EXPECT_TRUE(waitFor([&] { return reader.state() == QProcess::NotRunning; }, 120s));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
        return lines.size() > 1 ? QJsonDocument::fromJson(lines[1]).object() : QJsonObject();
    }

    // Tabs to `control` and presses Enter on it: the pop-up that opened, or
    // none when nothing opened over what was open before.
    // `direct`: the control is given the focus as a Tab would, instead of
    // tabbing there (the walk to it is the walks' own test).
    static QWidget* openWithEnter(QWidget* control, bool direct = false)
    {
        QWidget* const under = QApplication::activePopupWidget();
        if (direct && control)
            LWKeyboard::focus(control, Qt::TabFocusReason);
        if (!tabTo(control))
            return nullptr;
        key(QStringLiteral("Return"));
        const auto opened = [under] {
            return QApplication::activePopupWidget() && QApplication::activePopupWidget() != under;
        };
        return waitFor(opened, 10s) ? QApplication::activePopupWidget() : nullptr;
    }

    // Goes through `count` stops, pressing Tab before each (but the first when
    // it starts `fromFocus`): at each the reader reads the control focused and
    // was told, and the ring is whole round it where the user sees it. What
    // was read, stop by stop.
    static QStringList walkStops(qsizetype count, bool fromFocus)
    {
        QStringList reached;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0 || !fromFocus)
                key(QStringLiteral("Tab"));
            if (!waitFor([] { return QApplication::focusWidget() != nullptr; })) {
                ADD_FAILURE() << "nothing has the focus after " << reached.join(QStringLiteral(" | ")).toStdString();
                break;
            }
            QWidget* focused = QApplication::focusWidget();
            reached << focusedAsRead();
            const std::string at = reached.last().toStdString();
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
            EXPECT_TRUE(iface && iface->state().focused) << at << ": not read as focused";
            EXPECT_TRUE(waitFor([&] { return FocusAnnouncements::seen().contains(focused); }))
                << at << ": the reader was not told";
            EXPECT_EQ(ringSidesMissingAroundFocus(), "") << at << ": sides of the ring missing";
        }
        return reached;
    }

    static bool waitForFocus(const QString& name, std::chrono::milliseconds timeout = 10s)
    {
        return waitFor([&] { return focusedName() == name; }, timeout);
    }

    FakeEngine engine{0, true};
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    QProcess bus;
    std::unique_ptr<FloatingPanel> panel;
    std::unique_ptr<KeyMonitor> monitor;
};

// ---------------------------------------------------------------------------
// Tab reaches every control, in reading order, and the reader hears each.

struct Walk {
    const char* name;
    MainTab::Value tab;
    QStringList order;  // from the first control, as read; the round ends where it began
};
void PrintTo(const Walk& walk, std::ostream* out)
{
    *out << walk.name;
}

class KeyboardWalk : public KeyboardLive, public ::testing::WithParamInterface<Walk> {};

TEST_P(KeyboardWalk, TabReachesEveryControlInReadingOrderAndTheReaderIsToldEachFocus)
{
    const Walk& walk = GetParam();
    FocusAnnouncements announcements;  // the focus the panel opens with is told too
    showPanel(walk.tab);

    const QStringList reached = walkStops(walk.order.size() + 1, false);
    QStringList expected = walk.order;
    expected << walk.order.first();  // round and back to the start
    EXPECT_EQ(reached.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());

    // A screen reader, a process of its own, finds the same control focused.
    const QJsonObject read = focusedOverTheBus();
    EXPECT_EQ(read.value(QStringLiteral("name")).toString(), focusedName());
    EXPECT_NE(read.value(QStringLiteral("role")).toString(), QString());

    // Shift+Tab walks the same round backwards (on a busy machine the focus
    // may arrive a moment after the key).
    for (const QString& back : {walk.order.last(), walk.order.at(walk.order.size() - 2)}) {
        key(QStringLiteral("shift+Tab"));
        EXPECT_TRUE(waitFor([&] { return focusedAsRead() == back; })) << focusedAsRead().toStdString();
    }
}

// One plug-in line of a rack card: bypass, name (opens its window), the
// window button, the moves that apply, remove.
QStringList pluginLine(const char* name, bool bypassed, bool first, bool last)
{
    QStringList line{bypassed ? "button Turn this plugin on" : "button Bypass this plugin",
                     QStringLiteral("button ") + QString::fromUtf8(name), "button Open the plugin's window"};
    if (!first)
        line << "button Move earlier";
    if (!last)
        line << "button Move later";
    return line << "button Remove this plugin";
}

// The demo engine's racks: a microphone rack with one plug-in that did not
// load (its "Remove"), the system rack, then the status bar's output device.
const QStringList kEffectsWalk = QStringList{"button Settings", "tab Effects",    "button Monitor", "button Record",
                                             "button Retro",    "button Presets", "button Sources"} +
    QStringList{"button Active", "slider In", "slider Out"} + pluginLine("Glasswing EQ", false, true, false) +
    pluginLine("Tidewater Compressor", false, false, false) + pluginLine("Ember Saturator", true, false, false) +
    pluginLine("Lantern Reverb", false, false, true) + QStringList{"button Remove", "button Add effect"} +
    QStringList{"button Active", "slider In", "slider Out"} + pluginLine("Quill De-esser", false, true, false) +
    pluginLine("Harbor Gate", false, false, false) + pluginLine("Spire Limiter", false, false, true) +
    QStringList{"button Add effect", "button System Default"};

// Each application row: its output, mute, volume (named after the app), its
// plug-ins' remove buttons, "Add app effect".
const QStringList kMixerWalk = {
    "button Settings",
    "tab App Mixer",
    "button Mute all",
    "button Priority",
    "button Mute",
    "slider Harbor Music",
    "button Remove Glasswing EQ",
    "button Add app effect",
    "button Studio Interface 2x2",
    "button Mute",
    "slider Wavefront Browser",
    "button Add app effect",
    "button Priority",
    "button Unmute",
    "slider Parlance",
    "button Remove Quill De-esser",
    "button Add app effect",
};

const Walk kWalks[] = {
    {"Effects", MainTab::effects, kEffectsWalk},
    {"AppMixer", MainTab::mixer, kMixerWalk},
};

INSTANTIATE_TEST_SUITE_P(Tabs, KeyboardWalk, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The keys operate what they reach.

struct Operation {
    const char* name;
    MainTab::Value tab;
    const char* control;  // as read
    const char* stroke;
    const char* path;  // the request it makes
};
void PrintTo(const Operation& operation, std::ostream* out)
{
    *out << operation.name;
}

class KeyboardOperates : public KeyboardLive, public ::testing::WithParamInterface<Operation> {};

TEST_P(KeyboardOperates, TheKeyPressesTheControl)
{
    const Operation& op = GetParam();
    showPanel(op.tab);
    ASSERT_TRUE(tabTo(QString::fromUtf8(op.control))) << "never reached";
    const int before = engine.count(QString::fromUtf8(op.path));
    key(QString::fromUtf8(op.stroke));
    EXPECT_TRUE(waitFor([&] { return engine.count(QString::fromUtf8(op.path)) > before; }, 10s));
}

const Operation kOperations[] = {
    {"SpaceTogglesMonitor", MainTab::effects, "Monitor", "space", "/monitor"},
    {"EnterPressesRecord", MainTab::effects, "Record", "Return", "/record/start"},
    {"SpacePressesRetro", MainTab::effects, "Retro", "space", "/retrospective/dump"},
    {"SpaceBypassesAPlugin", MainTab::effects, "Bypass this plugin", "space", "/bypass"},
    {"EnterMovesAPluginLater", MainTab::effects, "Move later", "Return", "/plugins/move"},
    {"EnterRemovesAPlugin", MainTab::effects, "Remove this plugin", "Return", "/plugins"},
    {"SpaceMutesAnApp", MainTab::mixer, "Mute", "space", "/app-routes/set"},
};

INSTANTIATE_TEST_SUITE_P(Controls, KeyboardOperates, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// A slider moves by its step under an arrow and by ten under Page Up, and,
// as with the mouse, one that sends on release sends once, at the key's release.
struct SliderKey {
    const char* name;
    const char* stroke;
    double step;  // in the request's unit
};

void PrintTo(const SliderKey& c, std::ostream* out)
{
    *out << c.name;
}

class KeyboardSlider : public KeyboardLive, public ::testing::WithParamInterface<SliderKey> {};

TEST_P(KeyboardSlider, TheRackGainMovesByItsStepsAndSendsAtTheKeysRelease)
{
    const SliderKey& c = GetParam();
    showPanel(MainTab::effects);
    ASSERT_TRUE(tabTo(QStringLiteral("In")));
    auto* slider = qobject_cast<QAbstractSlider*>(QApplication::focusWidget());
    ASSERT_NE(slider, nullptr);
    const int before = slider->value();

    // Held only until the knob has moved: longer, the server's key repeat
    // would move it again (as it should).
    xdotool({QStringLiteral("keydown"), QString::fromUtf8(c.stroke)});
    EXPECT_TRUE(waitFor([&] { return slider->value() != before; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.count(QStringLiteral("/gain")), 0) << "sent while the key was down";
    xdotool({QStringLiteral("keyup"), QString::fromUtf8(c.stroke)});
    ASSERT_TRUE(waitFor([&] { return engine.count(QStringLiteral("/gain")) == 1; }, 10s));
    QTest::qWait(300);
    EXPECT_EQ(engine.count(QStringLiteral("/gain")), 1);
    const double sentDb = [&] {
        for (const FakeEngine::Request& r : engine.requests())
            if (r.path == QLatin1String("/gain"))
                return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("db")).toDouble();
        return 0.0;
    }();
    EXPECT_NEAR(sentDb, before / 1000.0 + c.step, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardSlider,
                         ::testing::Values(SliderKey{"ArrowIsOneStep", "Right", 0.5},
                                           SliderKey{"PageUpIsTenSteps", "Prior", 5.0},
                                           SliderKey{"PageDownIsTenStepsDown", "Next", -5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardLive, LeftAndRightSwitchTheTabsFromTheTabRow)
{
    showPanel(MainTab::mixer);
    ASSERT_TRUE(tabTo(QStringLiteral("App Mixer")));
    key(QStringLiteral("Right"));
    EXPECT_TRUE(waitFor([&] { return panel->findChild<QWidget*>(QStringLiteral("effectsPage")) != nullptr; }));
    EXPECT_TRUE(waitForFocus(QStringLiteral("Effects"))) << focusedAsRead().toStdString();
    EXPECT_EQ(ringSidesMissingAroundFocus(), "") << "no whole ring on the selected tab";
    key(QStringLiteral("Left"));
    EXPECT_TRUE(waitFor([&] { return panel->findChild<QWidget*>(QStringLiteral("appMixer")) != nullptr; }));
    EXPECT_TRUE(waitForFocus(QStringLiteral("App Mixer"))) << focusedAsRead().toStdString();
    EXPECT_EQ(ringSidesMissingAroundFocus(), "") << "no whole ring on the selected tab";
}

// ---------------------------------------------------------------------------
// Pop-ups: they take the keyboard, Escape closes only them, and the focus
// goes back to their control.

struct PopUp {
    const char* name;
    MainTab::Value tab;
    std::function<QWidget*(QWidget* panel)> opener;
    // What has the focus once it is open, as read: the first control, or
    // a list's current row.
    const char* focused;
};
void PrintTo(const PopUp& popUp, std::ostream* out)
{
    *out << popUp.name;
}

class KeyboardPopUp : public KeyboardLive, public ::testing::WithParamInterface<PopUp> {};

TEST_P(KeyboardPopUp, OpensWithTheFocusInsideAndEscapeClosesOnlyIt)
{
    const PopUp& c = GetParam();
    showPanel(c.tab);
    QWidget* opener = c.opener(panel.get());
    QWidget* popUp = openWithEnter(opener);
    ASSERT_NE(popUp, nullptr) << "not reached, or Enter opened nothing";
    ASSERT_TRUE(waitFor([&] { return popUp->isAncestorOf(QApplication::focusWidget()); }))
        << "the keyboard stayed on " << focusedAsRead().toStdString();
    EXPECT_EQ(focusedAsRead(), QString::fromUtf8(c.focused));

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; })) << "the pop-up stayed";
    QTest::qWait(300);
    EXPECT_TRUE(panel->isVisible()) << "Escape hid the panel";
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == opener; }))
        << "the focus went to " << focusedAsRead().toStdString();

    // With nothing open, Escape hides the panel.
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !panel->isVisible(); }));
}

// The output button of the application row that has a device of its own.
QWidget* appRowOutput(QWidget* panel)
{
    for (QWidget* button : panel->findChildren<QWidget*>(QStringLiteral("outputMenuButton")))
        if (QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) == "Studio Interface 2x2")
            return button;
    return nullptr;
}

const PopUp kPopUps[] = {
    // The output list marks no entry (the button names the output): its first row.
    {"AppOutputList", MainTab::mixer, appRowOutput, "button Use output priority"},
    {"Sources", MainTab::effects, [](QWidget* panel) { return byAccessibleName(panel, QStringLiteral("Sources")); },
     "button All apps"},
    {"Presets", MainTab::effects, [](QWidget* panel) { return byAccessibleName(panel, QStringLiteral("Presets")); },
     "button default"},
    {"Settings", MainTab::effects, [](QWidget* panel) { return byAccessibleName(panel, QStringLiteral("Settings")); },
     "slider Host tempo"},
    {"Picker", MainTab::effects, [](QWidget* panel) { return addEffectOf(panel, QStringLiteral("mic")); },
     "field Search plugins..."},
};

INSTANTIATE_TEST_SUITE_P(PopUps, KeyboardPopUp, ::testing::ValuesIn(kPopUps),
                         [](const auto& info) { return std::string(info.param.name); });

// Tab goes round each pop-up's controls in reading order from the one it
// opens on, the reader is told each, the ring is whole at every stop, and the
// pop-up lies wholly on the screen.
struct PopUpWalk {
    const char* name;
    MainTab::Value tab;
    // The control that opens it: on the panel, or in the pop-up `within` opens.
    std::function<QWidget*(QWidget* root)> opener;
    std::function<QWidget*(QWidget* panel)> within;
    QStringList order;  // from the control focused on opening, as read; the round ends where it began
    QByteArray apps;  // the running applications, where not the usual three
};
void PrintTo(const PopUpWalk& walk, std::ostream* out)
{
    *out << walk.name;
}

class KeyboardPopUpWalk : public KeyboardLive, public ::testing::WithParamInterface<PopUpWalk> {};

TEST_P(KeyboardPopUpWalk, TabGoesRoundThePopUpWithTheRingWholeAtEveryStop)
{
    const PopUpWalk& walk = GetParam();
    if (!walk.apps.isEmpty())
        qputenv("LUDWELL_DEMO_APPS", walk.apps);
    FocusAnnouncements announcements;
    showPanel(walk.tab);
    QWidget* root = panel.get();
    if (walk.within) {
        root = openWithEnter(walk.within(panel.get()), true);
        ASSERT_NE(root, nullptr) << "the outer pop-up did not open";
    }
    QWidget* popUp = openWithEnter(walk.opener(root), true);
    ASSERT_NE(popUp, nullptr) << "not reached, or Enter opened nothing";
    ASSERT_TRUE(waitFor([&] { return popUp->isAncestorOf(QApplication::focusWidget()); }));
    QTest::qWait(300);  // placed again once its content has filled
    // Whole: on the screen, and all of its content in it (none scrolled out
    // of sight, as where a pop-up too tall for its side scrolled as a whole).
    const QRect screen = popUp->screen()->geometry();
    EXPECT_TRUE(screen.contains(popUp->frameGeometry()))
        << "the pop-up " << describe(popUp->frameGeometry()) << " leaves the screen " << describe(screen);
    auto* popover = qobject_cast<LWPopover*>(popUp);
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(globalRect(popUp).contains(globalRect(popover->content())))
        << "the content " << describe(globalRect(popover->content())) << " is cut off by its pop-up "
        << describe(globalRect(popUp));

    const QStringList reached = walkStops(walk.order.size() + 1, true);
    QStringList expected = walk.order;
    expected << walk.order.value(0);
    EXPECT_EQ(reached.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
    EXPECT_EQ(QApplication::activePopupWidget(), popUp) << "Tab left the pop-up";
}

QWidget* byName(QWidget* root, const char* name)
{
    return byAccessibleName(root, QString::fromUtf8(name));
}

// Each device list holds the demo engine's four outputs.
const QStringList kDevices = {"button Built-in Output", "button Studio Interface 2x2", "button Wireless Headphones",
                              "button Display Audio"};

const QStringList kThreeApps = {"button Harbor Music", "button Wavefront Browser", "button Parlance"};
const QByteArray kTwelveApps =
    QByteArrayList(4, "com.harborlight.music,org.wavefront.browser,com.parlance.voicechat").join(',');

const PopUpWalk kPopUpWalks[] = {
    {"AppOutputList", MainTab::mixer, appRowOutput, {}, QStringList{"button Use output priority"} + kDevices},
    {"AppPicker",
     MainTab::mixer,
     [](QWidget* panel) { return panel->findChild<QWidget*>(QStringLiteral("addAppEffect")); },
     {},
     {"field Search plugins...", "list ", "button Rescan"}},
    {"Sources",
     MainTab::effects,
     [](QWidget* panel) { return byName(panel, "Sources"); },
     {},
     QStringList{"button All apps"} + kThreeApps},
    // Too tall for a small screen: the pop-up shortens and scrolls, the
    // keyboard staying in it.
    {"SourcesWithTwelveApps",
     MainTab::effects,
     [](QWidget* panel) { return byName(panel, "Sources"); },
     {},
     QStringList{"button All apps"} + kThreeApps + kThreeApps + kThreeApps + kThreeApps,
     kTwelveApps},
    {"Presets",
     MainTab::effects,
     [](QWidget* panel) { return byName(panel, "Presets"); },
     {},
     {"button default", "button Podcast Voice", "button Late Night", "field Name"}},
    {"Settings",
     MainTab::effects,
     [](QWidget* panel) { return byName(panel, "Settings"); },
     {},
     {"slider Host tempo", "button Add", "button Move down", "button Remove", "button Move up", "button Remove",
      "button Rescan plugins"}},
    // The outputs not in the priority list yet.
    {"SettingsPriorityAdd",
     MainTab::effects,
     [](QWidget* settings) { return settings->findChild<QWidget*>(QStringLiteral("priorityAdd")); },
     [](QWidget* panel) { return byName(panel, "Settings"); },
     {"button Wireless Headphones", "button Display Audio"}},
    // The list is one stop: the ring goes round its current row.
    {"RackPicker",
     MainTab::effects,
     [](QWidget* panel) { return addEffectOf(panel, QStringLiteral("mic")); },
     {},
     {"field Search plugins...", "list ", "button Rescan"}},
    {"OutputDevice", MainTab::effects, outputDeviceCapsule, {}, QStringList{"button System Default"} + kDevices},
};

INSTANTIATE_TEST_SUITE_P(PopUps, KeyboardPopUpWalk, ::testing::ValuesIn(kPopUpWalks),
                         [](const auto& info) { return std::string(info.param.name); });

// A pop-up opened from inside another: Escape closes the inner one only, then
// the outer one, the focus going back one control at a time.
TEST_F(KeyboardLive, EscapeClosesTheInnermostPopUpFirst)
{
    showPanel(MainTab::effects);
    QWidget* settings = byAccessibleName(panel.get(), QStringLiteral("Settings"));
    QWidget* outer = openWithEnter(settings);
    ASSERT_NE(outer, nullptr);
    QWidget* add = outer->findChild<QWidget*>(QStringLiteral("priorityAdd"));
    ASSERT_NE(openWithEnter(add), nullptr);

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == outer; })) << "not back to the outer pop-up";
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == add; })) << focusedAsRead().toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == settings; })) << focusedAsRead().toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(panel->isVisible());
}

// Typing right after the picker opens searches; the one result is added by
// Enter, and the focus is back on "Add effect". (Down only moves into the
// list: see PluginPickerRowsLiveTest.)
class KeyboardPicker : public KeyboardLive, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeyboardPicker, TypingSearchesAndTheKeyAddsTheOneResult)
{
    showPanel(MainTab::effects);
    QWidget* add = addEffectOf(panel.get(), QStringLiteral("mic"));
    ASSERT_NE(openWithEnter(add), nullptr);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Fathom")});
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr) << focusedAsRead().toStdString();
    ASSERT_TRUE(waitFor([&] { return field->text() == QStringLiteral("Fathom"); }));

    const int before = engine.count(QStringLiteral("/plugins"));
    key(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(waitFor([&] { return engine.count(QStringLiteral("/plugins")) > before; }, 10s));
    const FakeEngine::Request added = [&] {
        for (const FakeEngine::Request& r : engine.requests())
            if (r.path == QLatin1String("/plugins") && r.method == QLatin1String("POST"))
                return r;
        return FakeEngine::Request{};
    }();
    const QJsonObject body = QJsonDocument::fromJson(added.body).object();
    EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("Fathom Delay"));
    EXPECT_EQ(body.value(QStringLiteral("rack")).toString(), QStringLiteral("mic"));
    EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == add; })) << focusedAsRead().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardPicker, ::testing::Values("Return"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(KeyboardLive, EnterInThePresetNameSaves)
{
    showPanel(MainTab::effects);
    ASSERT_NE(openWithEnter(byAccessibleName(panel.get(), QStringLiteral("Presets"))), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("Name")));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Night")});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return engine.count(QStringLiteral("/presets/save")) == 1; }, 10s));
    const FakeEngine::Request saved = [&] {
        for (const FakeEngine::Request& r : engine.requests())
            if (r.path == QLatin1String("/presets/save"))
                return r;
        return FakeEngine::Request{};
    }();
    EXPECT_EQ(QJsonDocument::fromJson(saved.body).object().value(QStringLiteral("name")).toString(),
              QStringLiteral("Night"));
}

}  // namespace
