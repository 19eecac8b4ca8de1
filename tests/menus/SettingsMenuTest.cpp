/*
 * Tests SettingsMenu's tempo slider and readout, its output priority list with per-row move and
 * remove buttons and an Add pull-down, and the plug-in rescan button. SetUp gives the fake engine
 * three devices and an empty priority list. Tests set a list with setPriority and then call
 * readAll or a fetch, so the client holds it. A priority edit sends the whole new uid list to
 * /output-priority, and the rows then follow the list the client rereads. Pure helpers such as
 * readoutText and movedUp are called directly with edge values.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/LWPlainButton.h"
#include "kit/LWSlider.h"
#include "kit/LWText.h"
#include "menus/SettingsMenu.h"
#include "menus/SettingsPriorityRow.h"
#include "menus/SettingsPrioritySection.h"
#include "menus/SettingsTempoSection.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

class SettingsMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        state().edit([](DemoEngine& e) {
            e.devices = {{"out-a", "Speakers"}, {"out-b", "Headphones"}, {"out-c", "Interface"}};
            // The priority list starts empty, so each test sets the one it needs.
            e.outputPriority = {};
        });
    }

    void setPriority(std::vector<std::string> uids)
    {
        state().edit([&](DemoEngine& e) { e.outputPriority = uids; });
    }

    // A press and release on the slider's knob: no value change, one release.
    static void clickKnob(LWSlider* slider)
    {
        // Clicking the knob's centre leaves the value unchanged but still produces the release
        // that sends the tempo.
        QTest::mouseClick(slider, Qt::LeftButton, {}, slider->knobRect().center().toPoint());
    }

    static LWSlider* slider(SettingsMenu& menu) { return child<LWSlider>(&menu, "tempoSlider"); }
    static LWText* readout(SettingsMenu& menu) { return child<LWText>(&menu, "tempoReadout"); }
    static QString name(SettingsPriorityRow* row) { return child<LWText>(row, "deviceName")->text(); }

    // The priority rows as drawn, in list order.
    static QList<SettingsPriorityRow*> priorityRows(SettingsMenu& menu)
    {
        QList<SettingsPriorityRow*> rows = childrenNamed<SettingsPriorityRow>(&menu);
        // childrenNamed gives no guaranteed order, so rows are sorted by position() to match the
        // list.
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->position() < b->position(); });
        return rows;
    }

    // Opens the "Add" pull-down, hands its item titles to `inspect` and, if
    // `choose` names one, picks it with the keyboard; otherwise closes it.
    QStringList openAddMenu(SettingsMenu& menu, const QString& choose = {})
    {
        QStringList titles;
        // The timer is set before the click so it runs once the pull-down has opened. titles is
        // filled from inside that callback.
        QTimer::singleShot(100, [&] {
            QMenu* popup = child<QMenu>(&menu, "priorityAddMenu");
            for (QAction* action : popup->actions())
                titles << action->text();
            if (!choose.isEmpty()) {
                for (QAction* action : popup->actions())
                    if (action->text() == choose) {
                        popup->setActiveAction(action);
                        QTest::keyClick(popup, Qt::Key_Return);
                        // Return triggers the chosen action and closes the pull-down, so close()
                        // is skipped.
                        return;
                    }
            }
            popup->close();
        });
        click(child<QToolButton>(&menu, "priorityAdd"));
        settle();
        return titles;
    }
};

TEST_F(SettingsMenuTest, OfflineShowsDefaultTempoAndReleaseSendsIt)
{
    // With /status failing, the readout shows 120 BPM even though 97 is passed to the constructor.
    engine.answer("/status", 500, "down", "GET");
    await(client.fetchStatus());
    SettingsMenu menu(client, 97);
    present(menu);
    EXPECT_EQ(readout(menu)->text(), "120 BPM");
    EXPECT_EQ(slider(menu)->value(), 120);
    EXPECT_EQ(menu.width(), 240);

    clickKnob(slider(menu));
    ASSERT_TRUE(waitForRequests("/tempo"));
    // The release sends the slider's current value of 120.
    EXPECT_EQ(lastBody("/tempo")["bpm"].toDouble(), 120.0);
}

TEST_F(SettingsMenuTest, ReadoutShowsWholeNumberPartAndStaysPutOnRefresh)
{
    state().edit([](DemoEngine& e) { e.tempoBpm = 87.6; });
    await(client.fetchStatus());
    SettingsMenu menu(client, 120);
    present(menu);
    // 87.6 reads as 87: the whole-number part is shown, not a rounded value.
    EXPECT_EQ(readout(menu)->text(), "87 BPM");

    // Moving with the keyboard follows at once and sends on release; nothing while pressed.
    slider(menu)->setFocus();
    QTest::keyPress(slider(menu), Qt::Key_Right);
    EXPECT_EQ(readout(menu)->text(), "89 BPM");
    settle();
    EXPECT_EQ(engine.count("/tempo"), 0);
    QTest::keyRelease(slider(menu), Qt::Key_Right);
    ASSERT_TRUE(waitForRequests("/tempo"));
    EXPECT_EQ(lastBody("/tempo")["bpm"].toDouble(), 89.0);

    // The engine's later tempo does not move the slider while the menu stays open.
    state().edit([](DemoEngine& e) { e.tempoBpm = 150; });
    await(client.fetchStatus());
    // The refresh to 150 leaves both the readout and the slider at 89.
    EXPECT_EQ(readout(menu)->text(), "89 BPM");
    EXPECT_EQ(slider(menu)->value(), 89);
}

TEST_F(SettingsMenuTest, ReadoutOfValuesWithoutAWholeNumberInRange)
{
    // -0.5 has the whole-number part 0. Both 1e30 and NaN have none in range, so they read "--".
    EXPECT_EQ(SettingsTempoSection::readoutText(-0.5), "0 BPM");
    EXPECT_EQ(SettingsTempoSection::readoutText(1e30), "-- BPM");
    EXPECT_EQ(SettingsTempoSection::readoutText(std::numeric_limits<double>::quiet_NaN()), "-- BPM");
}

TEST_F(SettingsMenuTest, ShowingRereadsThePriorityList)
{
    readAll();
    setPriority({"out-b"});
    SettingsMenu menu(client, 120);
    // The client still holds the empty list read earlier, so there are no rows until showing the
    // menu rereads it.
    EXPECT_TRUE(priorityRows(menu).isEmpty());
    present(menu);
    ASSERT_TRUE(waitForRequests("/output-priority"));
    ASSERT_EVENTUALLY_EQ(priorityRows(menu).size(), 1);
    EXPECT_EQ(name(priorityRows(menu)[0]), "Headphones");
}

struct PriorityCase {
    const char* name;
    std::vector<std::string> list;
    int row;
    // Selects which of the row's buttons the case clicks.
    enum Button { Up, Down, Remove } button;
    QStringList sent;
};

const PriorityCase kPriorityCases[] = {
    {"up_exchanges_with_the_row_above", {"out-a", "out-b", "out-c"}, 1, PriorityCase::Up, {"out-b", "out-a", "out-c"}},
    {"down_exchanges_with_the_row_below",
     {"out-a", "out-b", "out-c"},
     1,
     PriorityCase::Down,
     {"out-a", "out-c", "out-b"}},
    {"remove_drops_only_that_row", {"out-a", "out-b", "out-c"}, 2, PriorityCase::Remove, {"out-a", "out-b"}},
    {"remove_of_the_only_row_sends_empty_list", {"out-a"}, 0, PriorityCase::Remove, {}},
};

class SettingsPriorityCases : public SettingsMenuTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(SettingsPriorityCases, SendsTheWholeNewList)
{
    const PriorityCase& c = GetParam();
    setPriority(c.list);
    readAll();
    SettingsMenu menu(client, 120);
    QSignalSpy reread(&client, &ApiClient::outputPriorityChanged);
    present(menu);
    ASSERT_TRUE(eventually([&] { return reread.count() > 0; }));
    // Clearing drops the read started by showing, so the first recorded body is the edit's.
    engine.clearRequests();
    SettingsPriorityRow* row = priorityRows(menu).at(c.row);
    click(c.button == PriorityCase::Up         ? child<LWPlainButton>(row, "moveUp")
              : c.button == PriorityCase::Down ? child<LWPlainButton>(row, "moveDown")
                                               : child<LWPlainButton>(row, "remove"));
    // Two requests are awaited: the edit itself and the reread that follows it. The first body
    // holds the new list.
    ASSERT_TRUE(waitForRequests("/output-priority", 2));
    EXPECT_EQ(stringList(bodies("/output-priority").first()["uids"]), c.sent);
    // The rows follow the engine's list as re-read.
    ASSERT_EVENTUALLY_EQ(priorityRows(menu).size(), c.sent.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingsPriorityCases, ::testing::ValuesIn(kPriorityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsMenuTest, ArrowsAreDisabledAtTheEnds)
{
    setPriority({"out-a", "out-b", "out-c"});
    readAll();
    SettingsMenu menu(client, 120);
    const auto rows = priorityRows(menu);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(child<LWPlainButton>(rows[0], "moveUp")->isEnabled());
    EXPECT_TRUE(child<LWPlainButton>(rows[0], "moveDown")->isEnabled());
    EXPECT_TRUE(child<LWPlainButton>(rows[1], "moveUp")->isEnabled());
    EXPECT_TRUE(child<LWPlainButton>(rows[1], "moveDown")->isEnabled());
    EXPECT_TRUE(child<LWPlainButton>(rows[2], "moveUp")->isEnabled());
    EXPECT_FALSE(child<LWPlainButton>(rows[2], "moveDown")->isEnabled());

    // A single entry: both arrows off, remove on; a disabled arrow sends nothing.
    setPriority({"out-a"});
    await(client.fetchOutputPriority());
    ASSERT_EQ(priorityRows(menu).size(), 1);
    SettingsPriorityRow* only = priorityRows(menu)[0];
    EXPECT_FALSE(child<LWPlainButton>(only, "moveUp")->isEnabled());
    EXPECT_FALSE(child<LWPlainButton>(only, "moveDown")->isEnabled());
    EXPECT_TRUE(child<LWPlainButton>(only, "remove")->isEnabled());
    engine.clearRequests();
    // The disabled arrow is clicked anyway to confirm that no request goes out.
    click(child<LWPlainButton>(only, "moveDown"));
    settle();
    EXPECT_EQ(engine.count("/output-priority"), 0);
}

TEST_F(SettingsMenuTest, PositionsNoLongerInTheListSendNothing)
{
    const QList<QString> two = {"a", "b"};
    // Row 0 cannot move up, and the last row cannot move down. Positions at or beyond the size
    // yield nothing. movedUp(two, 1) swaps to {"b", "a"}.
    EXPECT_FALSE(SettingsPrioritySection::movedUp(two, 0));
    EXPECT_FALSE(SettingsPrioritySection::movedUp(two, 2));
    EXPECT_FALSE(SettingsPrioritySection::movedDown(two, 1));
    EXPECT_FALSE(SettingsPrioritySection::movedDown(two, 5));
    EXPECT_FALSE(SettingsPrioritySection::removed(two, 2));
    EXPECT_FALSE(SettingsPrioritySection::removed({}, 0));
    EXPECT_EQ(SettingsPrioritySection::movedUp(two, 1), (QList<QString>{"b", "a"}));
}

TEST_F(SettingsMenuTest, UnknownUidShowsTheUidItself)
{
    setPriority({"gone-device", "out-c"});
    readAll();
    SettingsMenu menu(client, 120);
    const auto rows = priorityRows(menu);
    ASSERT_EQ(rows.size(), 2);
    // A uid with no matching device is shown as the uid itself.
    EXPECT_EQ(name(rows[0]), "gone-device");
    EXPECT_EQ(name(rows[1]), "Interface");
}

TEST_F(SettingsMenuTest, AddMenuOffersDevicesNotYetListedAndAppends)
{
    setPriority({"out-b"});
    readAll();
    SettingsMenu menu(client, 120);
    QSignalSpy reread(&client, &ApiClient::outputPriorityChanged);
    present(menu);
    ASSERT_TRUE(eventually([&] { return reread.count() > 0; }));
    engine.clearRequests();
    // Offered devices keep the engine's device order and leave out out-b, which is already listed.
    EXPECT_EQ(openAddMenu(menu, "Interface"), (QStringList{"Speakers", "Interface"}));
    ASSERT_TRUE(waitForRequests("/output-priority", 2));
    // The chosen device is appended after the existing entries.
    EXPECT_EQ(stringList(bodies("/output-priority").first()["uids"]), (QStringList{"out-b", "out-c"}));
}

TEST_F(SettingsMenuTest, AddMenuIsEmptyWhenEveryDeviceIsListed)
{
    setPriority({"out-c", "out-a", "out-b"});
    readAll();
    SettingsMenu menu(client, 120);
    present(menu);
    EXPECT_TRUE(openAddMenu(menu).isEmpty());
}

TEST_F(SettingsMenuTest, RescanTwiceStartsOneScan)
{
    SettingsMenu menu(client, 120);
    present(menu);
    click(child<LWPlainButton>(&menu, "rescanPlugins"));
    click(child<LWPlainButton>(&menu, "rescanPlugins"));
    ASSERT_TRUE(waitForRequests("/scan"));
    // The extra 300 ms gives a second scan time to show up before exactly one is expected.
    settle(300ms);
    EXPECT_EQ(engine.count("/scan"), 1);
    // The button is enabled again once the scan is done.
    EXPECT_TRUE(child<LWPlainButton>(&menu, "rescanPlugins")->isEnabled());
}

}  // namespace
