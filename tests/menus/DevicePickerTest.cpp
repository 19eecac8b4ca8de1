/*
 * Tests DevicePicker, a capsule that shows the current device's caption and, when clicked, opens a
 * popover of DeviceMenuItem entries. Each test builds a picker from a DeviceList, a current uid
 * and a callback, then shows and clicks it. It reads the caption and the entries through helpers
 * that find children by object name. A table of cases checks the caption, the entry titles and the
 * single checkmark for several current uids. Other tests cover an empty list, a long name,
 * choosing an entry, closing by capsule or Escape, and setCurrent while the list is open.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/DeviceMenuItem.h"
#include "kit/LW.h"
#include "kit/LWPopover.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "menus/DevicePicker.h"

#include <QVBoxLayout>

namespace {

// The picker's children, found by name; the popover hangs from the picker's window.
LWText* captionView(const DevicePicker& picker)
{
    return child<LWText>(&picker, "deviceCaption");
}
QWidget* menu(const DevicePicker& picker)
{
    // The popover is looked up under the picker's window rather than the picker. The first match
    // is taken, and the result is null when none is open.
    const QList<QWidget*> open = childrenNamed<QWidget>(picker.window(), "deviceMenu");
    return open.isEmpty() ? nullptr : open.first();
}
// The entries of the open popover, "System Default" first.
QList<DeviceMenuItem*> menuItems(const DevicePicker& picker)
{
    // When the menu is closed this returns an empty list, so menu() is never asked for a null
    // popover's children.
    return picker.isMenuShown() ? childrenInLayoutOrder<DeviceMenuItem>(menu(picker)) : QList<DeviceMenuItem*>();
}
LWText* titleView(const DeviceMenuItem* item)
{
    return child<LWText>(item, "deviceTitle");
}

DeviceList threeDevices()
{
    // The device with uid "blank" has an empty name, which the cases expect to read as its uid.
    return DeviceList{{{"spk", "Speakers"}, {"blank", ""}, {"hp", "Headphones"}}, "spk"};
}

struct PickerCase {
    const char* name;
    QString current;
    QString caption;
    QStringList titles;  // the popover's entries, "System Default" first
    int checked;  // position of the one checked entry, -1 for none
};

const PickerCase kPickerCases[] = {
    {"empty_current_is_system_default", "", "System Default", {"System Default", "Speakers", "blank", "Headphones"}, 0},
    {"device_in_use_is_checked", "hp", "Headphones", {"System Default", "Speakers", "blank", "Headphones"}, 3},
    {"empty_name_shows_uid", "blank", "blank", {"System Default", "Speakers", "blank", "Headphones"}, 2},
    {"unlisted_device_reads_system_default_unchecked",
     "usb-gone",
     "System Default",
     {"System Default", "Speakers", "blank", "Headphones"},
     -1},
};

class DevicePickerCases : public ::testing::TestWithParam<PickerCase> {};

TEST_P(DevicePickerCases, CapsuleAndEntries)
{
    const PickerCase& c = GetParam();
    DevicePicker picker(threeDevices(), c.current, [](const QString&) {});
    picker.show();
    EXPECT_EQ(captionView(picker)->text(), c.caption);
    click(&picker);
    ASSERT_TRUE(picker.isMenuShown());
    const auto items = menuItems(picker);
    QStringList titles;
    // marks counts every checkmark, because checked only keeps the last one and could hide a
    // second mark.
    int checked = -1, marks = 0;
    for (int i = 0; i < items.size(); ++i) {
        titles << items[i]->title();
        if (items[i]->hasCheckmark()) {
            checked = i;
            ++marks;
        }
        // Each entry's title is copperBright when the entry is selected and textPrimary otherwise.
        EXPECT_EQ(titleView(items[i])->color(), items[i]->isSelected() ? LW::copperBright : LW::textPrimary);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(checked, c.checked);
    EXPECT_LE(marks, 1);
}

INSTANTIATE_TEST_SUITE_P(Current, DevicePickerCases, ::testing::ValuesIn(kPickerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevicePickerTest, EmptyListHoldsSystemDefaultAndOneDivider)
{
    DevicePicker picker(DeviceList{}, "", [](const QString&) {});
    picker.show();
    click(&picker);
    ASSERT_TRUE(picker.isMenuShown());
    QLayout* stack = menu(picker)->layout();
    // An empty list still gives two layout items: the System Default entry and a divider. The
    // divider is not a DeviceMenuItem, so menuItems() then returns one.
    ASSERT_EQ(stack->count(), 2);
    EXPECT_NE(qobject_cast<DeviceMenuItem*>(stack->itemAt(0)->widget()), nullptr);
    EXPECT_NE(qobject_cast<MenuDivider*>(stack->itemAt(1)->widget()), nullptr);
    EXPECT_EQ(menuItems(picker).size(), 1);
}

TEST(DevicePickerTest, LongNameIsCutToOneLineWithin120Points)
{
    const QString name = "An Extraordinarily Long Output Device Name That Never Ends";
    DevicePicker picker(DeviceList{{{"long", name}}, "long"}, "long", [](const QString&) {});
    picker.show();
    // Pending events run first so the layout has sized the caption before its width and cut text
    // are read.
    QApplication::processEvents();
    EXPECT_EQ(captionView(picker)->text(), name);
    EXPECT_LE(captionView(picker)->width(), 120);
    // text() keeps the full name while shownText() holds the shortened line.
    EXPECT_NE(captionView(picker)->shownText(), name);
    EXPECT_EQ(picker.height(), 26);
}

TEST(DevicePickerTest, ChoosingTheDeviceInUseStillReportsItAndCloses)
{
    QStringList chosen;
    DevicePicker picker(threeDevices(), "spk", [&](const QString& uid) { chosen << uid; });
    picker.show();
    click(&picker);
    // Index 1 is Speakers, because System Default always sits at 0.
    click(menuItems(picker).at(1));
    EXPECT_EQ(chosen, QStringList{"spk"});
    EXPECT_FALSE(picker.isMenuShown());
    // Nothing is remembered: the capsule changes only when the caller says so.
    EXPECT_EQ(captionView(picker)->text(), "Speakers");

    click(&picker);
    click(menuItems(picker).at(0));
    // Choosing System Default reports an empty uid to the callback.
    EXPECT_EQ(chosen, (QStringList{"spk", ""}));
    EXPECT_EQ(captionView(picker)->text(), "Speakers");
    picker.setCurrent("");
    EXPECT_EQ(captionView(picker)->text(), "System Default");
}

TEST(DevicePickerTest, CapsuleTogglesAndEscapeClosesWithoutAChoice)
{
    int calls = 0;
    DevicePicker picker(threeDevices(), "spk", [&](const QString&) { ++calls; });
    picker.show();
    click(&picker);
    EXPECT_TRUE(picker.isMenuShown());
    click(&picker);
    EXPECT_FALSE(picker.isMenuShown());

    click(&picker);
    ASSERT_TRUE(picker.isMenuShown());
    // Escape goes to the popover's own window, not to the picker.
    QTest::keyClick(menu(picker)->window(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isMenuShown());
    EXPECT_EQ(calls, 0);
}

TEST(DevicePickerTest, OpenListFollowsNewCurrentDevice)
{
    DevicePicker picker(threeDevices(), "spk", [](const QString&) {});
    picker.show();
    click(&picker);
    picker.setCurrent("hp");
    // Pending events run so the open list can rebuild for the new current uid before its entries
    // are read.
    QApplication::processEvents();
    const auto items = menuItems(picker);
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[1]->hasCheckmark());
    EXPECT_TRUE(items[3]->hasCheckmark());
}

}  // namespace
