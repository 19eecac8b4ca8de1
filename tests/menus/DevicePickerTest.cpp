#include "MenuTesting.h"

#include "menus/DeviceMenuItem.h"
#include "menus/DevicePicker.h"
#include "kit/MenuDivider.h"
#include "kit/LW.h"
#include "kit/LWPopover.h"
#include "kit/LWText.h"

#include <QVBoxLayout>

namespace {

DeviceList threeDevices()
{
    return DeviceList{{{"spk", "Speakers"}, {"blank", ""}, {"hp", "Headphones"}}, "spk"};
}

struct PickerCase {
    const char* name;
    QString current;
    QString caption;
    QStringList titles;  // the popover's entries, "System Default" first
    int checked;         // position of the one checked entry, -1 for none
};

const PickerCase kPickerCases[] = {
    {"empty_current_is_system_default", "", "System Default",
     {"System Default", "Speakers", "blank", "Headphones"}, 0},
    {"device_in_use_is_checked", "hp", "Headphones", {"System Default", "Speakers", "blank", "Headphones"}, 3},
    {"empty_name_shows_uid", "blank", "blank", {"System Default", "Speakers", "blank", "Headphones"}, 2},
    {"unlisted_device_reads_system_default_unchecked", "usb-gone", "System Default",
     {"System Default", "Speakers", "blank", "Headphones"}, -1},
};

class DevicePickerCases : public ::testing::TestWithParam<PickerCase> {};

TEST_P(DevicePickerCases, CapsuleAndEntries)
{
    const PickerCase& c = GetParam();
    DevicePicker picker(threeDevices(), c.current, [](const QString&) {});
    picker.show();
    EXPECT_EQ(picker.captionView()->text(), c.caption);
    click(&picker);
    ASSERT_TRUE(picker.isMenuShown());
    const auto items = picker.menuItems();
    QStringList titles;
    int checked = -1, marks = 0;
    for (int i = 0; i < items.size(); ++i) {
        titles << items[i]->title();
        if (items[i]->hasCheckmark()) {
            checked = i;
            ++marks;
        }
        EXPECT_EQ(items[i]->titleView()->color(), items[i]->isSelected() ? LW::copperBright : LW::textPrimary);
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
    QLayout* stack = picker.menu()->layout();
    ASSERT_EQ(stack->count(), 2);
    EXPECT_NE(qobject_cast<DeviceMenuItem*>(stack->itemAt(0)->widget()), nullptr);
    EXPECT_NE(qobject_cast<MenuDivider*>(stack->itemAt(1)->widget()), nullptr);
    EXPECT_EQ(picker.menuItems().size(), 1);
}

TEST(DevicePickerTest, LongNameIsCutToOneLineWithin120Points)
{
    const QString name = "An Extraordinarily Long Output Device Name That Never Ends";
    DevicePicker picker(DeviceList{{{"long", name}}, "long"}, "long", [](const QString&) {});
    picker.show();
    QApplication::processEvents();
    EXPECT_EQ(picker.captionView()->text(), name);
    EXPECT_LE(picker.captionView()->width(), 120);
    EXPECT_NE(picker.captionView()->shownText(), name);
    EXPECT_EQ(picker.height(), 26);
}

TEST(DevicePickerTest, ChoosingTheDeviceInUseStillReportsItAndCloses)
{
    QStringList chosen;
    DevicePicker picker(threeDevices(), "spk", [&](const QString& uid) { chosen << uid; });
    picker.show();
    click(&picker);
    click(picker.menuItems().at(1));
    EXPECT_EQ(chosen, QStringList{"spk"});
    EXPECT_FALSE(picker.isMenuShown());
    // Nothing is remembered: the capsule changes only when the caller says so.
    EXPECT_EQ(picker.captionView()->text(), "Speakers");

    click(&picker);
    click(picker.menuItems().at(0));
    EXPECT_EQ(chosen, (QStringList{"spk", ""}));
    EXPECT_EQ(picker.captionView()->text(), "Speakers");
    picker.setCurrent("");
    EXPECT_EQ(picker.captionView()->text(), "System Default");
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
    QTest::keyClick(picker.menu()->window(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isMenuShown());
    EXPECT_EQ(calls, 0);
}

TEST(DevicePickerTest, OpenListFollowsNewCurrentDevice)
{
    DevicePicker picker(threeDevices(), "spk", [](const QString&) {});
    picker.show();
    click(&picker);
    picker.setCurrent("hp");
    QApplication::processEvents();
    const auto items = picker.menuItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[1]->hasCheckmark());
    EXPECT_TRUE(items[3]->hasCheckmark());
}

}  // namespace
