/*
 * Tests AppMixerRow, one application's row in the mixer menu, against the demo engine behind
 * `client`. Each test first writes routes, output priority or devices into the engine with
 * `state().edit` and reads them, then builds a row for `musicApp()`, then drives it by clicks or
 * keys. It checks either the row's children, found by object name through the helpers below, or
 * the requests the fake engine received. Rows must be built after the routes are read, because
 * that read is what they show first. `engine.clearRequests()` after `present` leaves only the
 * requests the control under test caused.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/AppIconView.h"
#include "kit/LW.h"
#include "kit/LWMiniMeter.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWSlider.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "menus/AppMixerRow.h"
#include "racks/PluginPickerView.h"
#include "support/PaintCounts.h"
#include "support/PickerRows.h"

#include "kit/WrappingText.h"

#include <cmath>

namespace {

// The row's children, found by name.
LWPlainButton* outputButton(AppMixerRow& row)
{
    return child<LWPlainButton>(&row, "outputMenuButton");
}
LWText* outputLabel(AppMixerRow& row)
{
    return child<LWText>(&row, "outputName");
}
LWPlainButton* muteButton(AppMixerRow& row)
{
    return child<LWPlainButton>(&row, "muteButton");
}
LWSymbol* muteSymbol(AppMixerRow& row)
{
    return child<LWSymbol>(&row, "muteSymbol");
}
LWSlider* volumeSlider(AppMixerRow& row)
{
    return child<LWSlider>(&row, "volumeSlider");
}
LWText* readout(AppMixerRow& row)
{
    return child<LWText>(&row, "volumeReadout");
}
LWMiniMeter* meter(AppMixerRow& row)
{
    return child<LWMiniMeter>(&row, "volumeMeter");
}
AppIconView* iconView(AppMixerRow& row)
{
    return child<AppIconView>(&row, "appIcon");
}
// In chain order.
QList<LWPlainButton*> chipRemoveButtons(AppMixerRow& row)
{
    return childrenNamed<LWPlainButton>(&row, "removeChip");
}
LWPlainButton* addEffectButton(AppMixerRow& row)
{
    return child<LWPlainButton>(&row, "addAppEffect");
}
WrappingText* noticeLabel(AppMixerRow& row)
{
    return child<WrappingText>(&row, "notice");
}
// The picker's popover while it is open, else null.
LWPopover* pickerPopover(AppMixerRow& row)
{
    // Searches from the row's window rather than the row itself, and takes the first popover when
    // several match.
    const QList<LWPopover*> open = childrenNamed<LWPopover>(row.window(), "effectPickerPopover");
    return open.isEmpty() ? nullptr : open.first();
}

// The main pid is 500 and the helper pid is 501. The bundle id equals the one `route()` writes,
// which is how the row finds its route.
RunningApp musicApp()
{
    RunningApp app;
    app.pid = 500;
    app.pids = {500, 501};
    app.name = "Music";
    app.bundleId = "com.example.music";
    return app;
}

// Defaults give a plain route: unmuted, no plugins, empty output. Its `pids` holds only `pid`, so
// a body carrying {500, 501} must come from the app, not from the route.
DemoEngine::Route route(double volume, std::string output = "", bool muted = false,
                        std::vector<std::string> plugins = {}, std::int64_t pid = 500)
{
    DemoEngine::Route r;
    r.bundleId = "com.example.music";
    r.name = "Music";
    r.pid = pid;
    r.pids = {pid};
    r.outputUID = std::move(output);
    r.volume = volume;
    r.muted = muted;
    r.plugins = std::move(plugins);
    return r;
}

class AppMixerRowTest : public MenuTest {
protected:
    // The pauses are handed to MenuTest unchanged; by default none are given.
    explicit AppMixerRowTest(ApiClient::Pauses pauses = {}) : MenuTest(pauses) {}

    void setRoutes(std::vector<DemoEngine::Route> routes)
    {
        state().edit([&](DemoEngine& e) { e.routes = std::move(routes); });
        // Reads everything back so the client holds the new routes before a row is built from
        // them.
        readAll();
    }
    void setPriority(std::vector<std::string> uids)
    {
        // Reads nothing, so call it before `setRoutes` or another read for the row to see the new
        // priority.
        state().edit([&](DemoEngine& e) { e.outputPriority = std::move(uids); });
    }

    // Opens the output menu with a click and picks the entry titled `title` with a click.
    static QStringList chooseOutput(AppMixerRow& row, const QString& title)
    {
        click(outputButton(row));
        const QList<DeviceMenuItem*> entries = listEntries(&row, "outputMenu");
        EXPECT_FALSE(entries.isEmpty()) << "the output menu opens";
        const QStringList shown = titles(entries);
        // With no entry of that title, which includes an empty title, a second click on the button
        // closes the menu again. The titles are still returned, so callers can use this only to
        // list the menu.
        if (const qsizetype at = shown.indexOf(title); at >= 0)
            click(entries[at]);
        else
            click(outputButton(row));
        return shown;
    }

    // The one change request the row sent: "/app-routes/set" or "/app-routes/remove".
    QString sentChange()
    {
        // Waits for the first change request, then settles so that any extra request has time to
        // arrive.
        FakeEngine::waitUntil([&] { return engine.count("/app-routes/set") + engine.count("/app-routes/remove") > 0; },
                              kEventually);
        settle();
        const int sets = engine.count("/app-routes/set"), removals = engine.count("/app-routes/remove");
        // Two or more requests, or none, yield a text naming the counts, so the failing assertion
        // shows what was sent.
        if (sets + removals != 1)
            return QString("%1 sets, %2 removals").arg(sets).arg(removals);
        return sets ? "/app-routes/set" : "/app-routes/remove";
    }
};

TEST_F(AppMixerRowTest, WithoutRouteShowsDefaults)
{
    // Runs once without and once with a priority list. The list only turns the label from
    // "Default" into "Priority".
    for (const bool withPriority : {false, true}) {
        setPriority(withPriority ? std::vector<std::string>{"builtin-output"} : std::vector<std::string>{});
        setRoutes({});
        AppMixerRow row(client, musicApp());
        EXPECT_FALSE(row.route());
        EXPECT_EQ(outputLabel(row)->text(), withPriority ? "Priority" : "Default");
        EXPECT_EQ(volumeSlider(row)->value(), AppMixerRow::kVolumeSteps);
        EXPECT_EQ(readout(row)->text(), "100%");
        EXPECT_EQ(muteSymbol(row)->name(), "speaker.wave.2.fill");
        EXPECT_EQ(muteSymbol(row)->color(), LW::textSecondary);
        EXPECT_EQ(meter(row)->left(), 0);
        EXPECT_EQ(meter(row)->right(), 0);
        EXPECT_TRUE(row.chipNames().isEmpty());
        EXPECT_TRUE(iconView(row)->showsSymbol());
        // Checks visibility relative to the row, because this row is never shown.
        EXPECT_FALSE(noticeLabel(row)->isVisibleTo(&row));
    }
}

TEST_F(AppMixerRowTest, ShowsTheRouteAsTheEngineReportsIt)
{
    setRoutes({route(0.42, "usb-studio-2x2", true, {"Glasswing EQ", "Harbor Gate"})});
    AppMixerRow row(client, musicApp());
    EXPECT_EQ(outputLabel(row)->text(), "Studio Interface 2x2");
    // A volume of 0.42 sits at slider step 4200.
    EXPECT_EQ(volumeSlider(row)->value(), 4200);
    EXPECT_EQ(readout(row)->text(), "42%");
    EXPECT_EQ(muteSymbol(row)->name(), "speaker.slash.fill");
    EXPECT_EQ(muteSymbol(row)->color(), LW::recRed);
    EXPECT_EQ(row.chipNames(), (QStringList{"Glasswing EQ", "Harbor Gate"}));
    EXPECT_EQ(chipRemoveButtons(row).size(), 2);
}

TEST_F(AppMixerRowTest, OutputLabelFallbacks)
{
    setPriority({"builtin-output"});
    setRoutes({route(0.5, "unplugged-device")});
    AppMixerRow row(client, musicApp());
    // An output UID that no listed device has shows the generic "Output".
    EXPECT_EQ(outputLabel(row)->text(), "Output");
    state().edit([](DemoEngine& e) { e.routes[0].outputUID = ""; });
    // The same row is re-read rather than rebuilt. An empty UID with a priority list then shows
    // "Priority".
    await(client.fetchAppRoutes());
    EXPECT_EQ(outputLabel(row)->text(), "Priority");
}

TEST_F(AppMixerRowTest, PercentReadout)
{
    // 0.999 gives 99%, so the readout cuts off the fraction rather than rounding it.
    EXPECT_EQ(AppMixerRow::percentText(0.999), "99%");
    EXPECT_EQ(AppMixerRow::percentText(1.0), "100%");
    EXPECT_EQ(AppMixerRow::percentText(0.0), "0%");
    // NaN and values far out of range both give the placeholder "--%".
    EXPECT_EQ(AppMixerRow::percentText(std::nan("")), "--%");
    EXPECT_EQ(AppMixerRow::percentText(1e300), "--%");
    EXPECT_EQ(AppMixerRow::percentText(-1e300), "--%");
}

// One key press on the volume slider and the single request it must cause. The volume, output and
// muted fields are checked only when that request is "/app-routes/set".
struct VolumeCase {
    const char* name;
    std::optional<DemoEngine::Route> start;
    Qt::Key key;
    QString request;
    double volume;  // sent volume, for an update
    QString output;
    bool muted;
};

// Traced from the cases: with no route, Left steps 1.0 down to 0.999 and removes the route, while
// PageDown reaches 0.9 and writes it. Right moves 0.997 to 0.998, a write, and 0.998 to 0.999, a
// removal. End to 1.0 still writes whenever a plugin, mute or device remains.
const VolumeCase kVolumeCases[] = {
    {"no_route_step_to_0999_removes", std::nullopt, Qt::Key_Left, "/app-routes/remove", 0, "", false},
    {"no_route_page_down_updates_with_defaults", std::nullopt, Qt::Key_PageDown, "/app-routes/set", 0.9, "", false},
    {"0998_is_still_an_update", route(0.997), Qt::Key_Right, "/app-routes/set", 0.998, "", false},
    {"back_to_0999_removes", route(0.998), Qt::Key_Right, "/app-routes/remove", 0, "", false},
    {"full_volume_with_a_plugin_updates", route(0.5, "", false, {"Glasswing EQ"}), Qt::Key_End, "/app-routes/set", 1.0,
     "", false},
    {"full_volume_while_muted_updates", route(0.5, "", true), Qt::Key_End, "/app-routes/set", 1.0, "", true},
    {"full_volume_with_a_device_updates", route(0.5, "hdmi-display-1"), Qt::Key_End, "/app-routes/set", 1.0,
     "hdmi-display-1", false},
};

class AppMixerVolumeCases : public AppMixerRowTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(AppMixerVolumeCases, EveryChangeIsWrittenAtOnce)
{
    const VolumeCase& c = GetParam();
    setRoutes(c.start ? std::vector<DemoEngine::Route>{*c.start} : std::vector<DemoEngine::Route>{});
    AppMixerRow row(client, musicApp());
    // The slider gets focus first so that the key click reaches it.
    present(row);
    engine.clearRequests();
    volumeSlider(row)->setFocus();
    QTest::keyClick(volumeSlider(row), c.key);
    ASSERT_EQ(sentChange(), c.request);
    const QJsonObject body = lastBody(c.request);
    EXPECT_EQ(body["bundle_id"].toString(), "com.example.music");
    if (c.request == "/app-routes/set") {
        EXPECT_DOUBLE_EQ(body["volume"].toDouble(), c.volume);
        EXPECT_EQ(body["output_uid"].toString(), c.output);
        EXPECT_EQ(body["muted"].toBool(), c.muted);
        // The pid and pids come from `musicApp()` (500 and 501), not from the route, whose pids
        // hold only 500.
        EXPECT_EQ(body["pid"].toInteger(), 500);
        EXPECT_EQ(intList(body["pids"]), (QList<qint64>{500, 501}));
        EXPECT_EQ(body["name"].toString(), "Music");
    }
}

// Each instance is named after its case's `name`.
INSTANTIATE_TEST_SUITE_P(Volume, AppMixerVolumeCases, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ControlCase {
    const char* name;
    std::optional<DemoEngine::Route> start;
    enum Control { UsePriority, ChooseDevice, Mute } control;
    QString request;
    QString output;
    bool muted;
};

// Using priority on a full, unmuted route with no plugins removes it, but a plugin keeps it as a
// write with an empty output. Muting with no route writes muted at volume 1.0. Unmuting a full
// plain route removes it. A saved route with pid 0 is still written with its device.
const ControlCase kControlCases[] = {
    {"use_priority_on_plain_full_route_removes", route(1.0, "builtin-output"), ControlCase::UsePriority,
     "/app-routes/remove", "", false},
    {"use_priority_with_a_plugin_updates", route(1.0, "builtin-output", false, {"Harbor Gate"}),
     ControlCase::UsePriority, "/app-routes/set", "", false},
    {"device_choice_updates", std::nullopt, ControlCase::ChooseDevice, "/app-routes/set", "bt-headphones-7f3a", false},
    {"first_mute_without_route_sends_muted", std::nullopt, ControlCase::Mute, "/app-routes/set", "", true},
    {"unmute_of_plain_full_route_removes", route(1.0, "", true), ControlCase::Mute, "/app-routes/remove", "", false},
    {"saved_route_is_edited_too", route(0.3, "hdmi-display-1", false, {}, 0), ControlCase::Mute, "/app-routes/set",
     "hdmi-display-1", true},
};

class AppMixerControlCases : public AppMixerRowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(AppMixerControlCases, SendsUpdateOrRemoval)
{
    const ControlCase& c = GetParam();
    setRoutes(c.start ? std::vector<DemoEngine::Route>{*c.start} : std::vector<DemoEngine::Route>{});
    AppMixerRow row(client, musicApp());
    present(row);
    engine.clearRequests();
    switch (c.control) {
    case ControlCase::UsePriority:
        chooseOutput(row, "Use output priority");
        break;
    case ControlCase::ChooseDevice:
        chooseOutput(row, "Wireless Headphones");
        break;
    case ControlCase::Mute:
        click(muteButton(row));
        break;
    }
    ASSERT_EQ(sentChange(), c.request);
    if (c.request == "/app-routes/set") {
        const QJsonObject body = lastBody(c.request);
        EXPECT_EQ(body["output_uid"].toString(), c.output);
        EXPECT_EQ(body["muted"].toBool(), c.muted);
        // The volume stays as it was: the route's own, or 1.0 when there was no route.
        EXPECT_DOUBLE_EQ(body["volume"].toDouble(), c.start ? c.start->volume : 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, AppMixerControlCases, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppMixerRowTest, OutputMenuListsPriorityThenDevicesInOrder)
{
    setRoutes({});
    AppMixerRow row(client, musicApp());
    present(row);
    // An empty title only lists the menu. Priority comes first, then the devices in the engine's
    // order.
    EXPECT_EQ(chooseOutput(row, {}),
              (QStringList{"Use output priority", "Built-in Output", "Studio Interface 2x2", "Wireless Headphones",
                           "Display Audio"}));
}

TEST_F(AppMixerRowTest, WithoutDeviceListOnlyPriorityIsOffered)
{
    AppMixerRow row(client, musicApp());
    present(row);
    // With no read made yet the client has no device list, so the menu has only the priority
    // entry.
    ASSERT_FALSE(client.devices());
    EXPECT_EQ(chooseOutput(row, {}), QStringList{"Use output priority"});
}

TEST_F(AppMixerRowTest, FailedUpdateIsNotReread)
{
    setRoutes({route(0.5)});
    // Every "/app-routes/set" fails with status 500.
    engine.answer("/app-routes/set", 500, "no");
    AppMixerRow row(client, musicApp());
    present(row);
    engine.clearRequests();
    click(muteButton(row));
    ASSERT_TRUE(waitForRequests("/app-routes/set"));
    settle(300ms);
    // The failed write is followed by no "/app-routes" read within 300 ms.
    EXPECT_EQ(engine.count("/app-routes"), 0);
    // The symbol ends back at the unmuted one that the engine's route still has.
    EXPECT_EVENTUALLY_EQ(muteSymbol(row)->name(), "speaker.wave.2.fill");
}

TEST_F(AppMixerRowTest, RemovingAChipSendsItsPosition)
{
    setRoutes({route(0.5, "", false, {"Glasswing EQ", "Harbor Gate", "Spire Limiter"})});
    AppMixerRow row(client, musicApp());
    present(row);
    // The third chip's button sends index 2. The chip goes away only once the routes are read
    // again.
    click(chipRemoveButtons(row).at(2));
    ASSERT_TRUE(waitForRequests("/app-routes/plugin/remove"));
    EXPECT_EQ(lastBody("/app-routes/plugin/remove")["index"].toInteger(), 2);
    EXPECT_EQ(lastBody("/app-routes/plugin/remove")["bundle_id"].toString(), "com.example.music");
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return row.chipNames().size() == 2; }, kEventually));
    EXPECT_EQ(row.chipNames(), (QStringList{"Glasswing EQ", "Harbor Gate"}));
}

// The add-effect sequence's route passes without the program's pause between them.
class AppMixerRowQuickRoutePasses : public AppMixerRowTest {
protected:
    AppMixerRowQuickRoutePasses()
        : AppMixerRowTest(
              {std::chrono::milliseconds(2), std::chrono::milliseconds(500), std::chrono::milliseconds(1000)})
    {}
};

TEST_F(AppMixerRowQuickRoutePasses, AddAppEffectFetchesEveryTimeAndClearsTheNotice)
{
    setRoutes({route(0.6, "hdmi-display-1", false, {"Glasswing EQ"})});
    // The engine accepts the add but the chain never grows.
    engine.answer("/app-routes/plugin/add", 200, "{}");
    AppMixerRow row(client, musicApp());
    present(row);
    engine.clearRequests();

    click(addEffectButton(row));
    // Pressing add-effect fetches "/available" before the picker is shown.
    ASSERT_TRUE(waitForRequests("/available"));
    EXPECT_EVENTUALLY_TRUE(row.showEffectPicker());
    ASSERT_NE(pickerPopover(row), nullptr);
    auto* picker = qobject_cast<PluginPickerView*>(pickerPopover(row)->content());
    ASSERT_NE(picker, nullptr);
    // Waits for at least two rows so that index 1 exists before it is read and clicked.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return pickerRows(picker).size() > 1; }, kEventually));
    const QString chosenName = pickerRows(picker).at(1);
    clickPickerRow(picker, 1);
    // Picking a row closes the picker at once, before the engine has answered.
    EXPECT_FALSE(row.showEffectPicker());

    ASSERT_TRUE(FakeEngine::waitUntil([&] { return row.notice().has_value(); }, kEventually));
    EXPECT_EQ(*row.notice(), chosenName + " could not be loaded.");
    EXPECT_TRUE(noticeLabel(row)->isVisible());
    EXPECT_EQ(noticeLabel(row)->text(), chosenName + " could not be loaded.");
    EXPECT_EQ(noticeLabel(row)->palette().color(QPalette::WindowText), LW::meterYellow);
    // The route already had a process, so no route was created.
    EXPECT_EQ(engine.count("/app-routes/set"), 0);
    EXPECT_EQ(lastBody("/app-routes/plugin/add")["name"].toString(), chosenName);

    // Each later opening fetches "/available" again: the reopen while the picker is open, and the
    // one after it is closed.
    const int fetches = engine.count("/available");
    click(addEffectButton(row));
    // A new press clears the old notice at once, before the fetch returns.
    EXPECT_FALSE(row.notice().has_value());
    EXPECT_FALSE(noticeLabel(row)->isVisible());
    ASSERT_TRUE(waitForRequests("/available", fetches + 1));
    pickerPopover(row)->close();
    click(addEffectButton(row));
    ASSERT_TRUE(waitForRequests("/available", fetches + 2));
}

TEST_F(AppMixerRowQuickRoutePasses, SuccessfulAddLeavesNoNotice)
{
    setRoutes({});
    AppMixerRow row(client, musicApp());
    present(row);
    // Adds the first available plugin directly, without the picker.
    row.addEffect(client.availablePlugins().at(0));
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return row.chipNames().size() == 1; }, kEventually));
    settle();
    EXPECT_FALSE(row.notice().has_value());
    // Without a route, the new route is made with the defaults.
    const QJsonObject set = lastBody("/app-routes/set");
    EXPECT_EQ(set["output_uid"].toString(), "");
    EXPECT_DOUBLE_EQ(set["volume"].toDouble(), 1.0);
    EXPECT_EQ(set["muted"].toBool(), false);
}

}  // namespace

namespace {

TEST_F(AppMixerRowTest, DeviceNamesAreShownLiterally)
{
    // Replaces the device list with one entry whose name holds an ampersand.
    state().edit([](DemoEngine& e) { e.devices = {{"mix", "Mix & Master"}}; });
    setRoutes({});
    AppMixerRow row(client, musicApp());
    present(row);
    // An ampersand is not taken as a shortcut mark: the entry reads as the name.
    EXPECT_EQ(chooseOutput(row, "Mix & Master"), (QStringList{"Use output priority", "Mix & Master"}));
    ASSERT_TRUE(waitForRequests("/app-routes/set"));
    EXPECT_EQ(lastBody("/app-routes/set")["output_uid"].toString(), "mix");
}

}  // namespace

namespace {

// Counts the relayouts a widget is asked for.
struct LayoutRequests : QObject {
    int count = 0;
    // Counts only LayoutRequest events. Returning false lets every event still reach the row.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

}  // namespace

// The routes are re-read ten times a second; once the row asked for a relayout
// on every read, changed or not.
TEST_F(AppMixerRowTest, UnchangedRoutesAskForNoRelayoutAndANewOutputNameDoes)
{
    setRoutes({route(0.6, "hdmi-display-1")});
    AppMixerRow row(client, musicApp());
    present(row);
    settle();
    // The filter is installed after `settle()`, so the layouts from showing the row are not
    // counted.
    LayoutRequests requests;
    row.installEventFilter(&requests);
    for (int read = 0; read < 5; ++read) {
        await(client.fetchAppRoutes());
        // Posted layout requests are delivered here, inside each read, so they are counted before
        // the check.
        QCoreApplication::sendPostedEvents(&row, QEvent::LayoutRequest);
    }
    EXPECT_EQ(requests.count, 0);

    state().edit([](DemoEngine& e) { e.routes[0].outputUID = "usb-studio-2x2"; });
    await(client.fetchAppRoutes());
    QCoreApplication::sendPostedEvents(&row, QEvent::LayoutRequest);
    EXPECT_EQ(outputLabel(row)->text(), "Studio Interface 2x2");
    // A new output name changes the label, and that must ask for at least one relayout.
    EXPECT_GE(requests.count, 1);
}

// The routes are read ten times a second and their meters move on every read:
// a read repaints the row's meter, and nothing of the row or the window under it.
TEST_F(AppMixerRowTest, ARouteReadThatMovesTheMeterRepaintsTheMeterAlone)
{
    setRoutes({route(0.6)});
    QWidget window;
    // The window fills its own background, so a repaint of the window would show up among the
    // paints.
    window.setAutoFillBackground(true);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, LW::bgDeep);
    window.setPalette(black);
    auto* row = new AppMixerRow(client, musicApp(), &window);
    row->setObjectName(QStringLiteral("row"));
    row->resize(320, row->sizeHint().height());
    window.resize(row->size());
    present(window);
    PaintCounts paints;
    // Lets the first paints finish and zeroes the counts, so that only the read's paints are
    // counted.
    paints.settleAndReset();
    const double before = meter(*row)->left();
    await(client.fetchAppRoutes());
    paints.flush();
    ASSERT_NE(meter(*row)->left(), before) << "the demo engine's meter moves between reads";
    // Names of the widgets painted since the reset; the meter alone must appear.
    EXPECT_EQ(paints.painted(), "volumeMeter");
}
