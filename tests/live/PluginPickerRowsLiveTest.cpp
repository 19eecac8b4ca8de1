// The plug-in picker opened from a rack card when the client already holds
// the plug-in list: every row keeps its natural height and the list scrolls,
// whether the picker draws its rows as widgets or as a list view.
#include "LiveTesting.h"

#include "FakeEngine.h"
#include "app/FloatingPanel.h"
#include "engine/ApiClient.h"
#include "kit/LWAddLabel.h"
#include "panel/MixerView.h"
#include "racks/PluginPickerView.h"
#include "racks/RackCard.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

namespace {

struct RowCheck {
    int rows = 0;  // rows checked (the visible ones)
    int squeezed = 0;  // rows shorter than their size hint
    bool scrolls = false;
};

RowCheck checkRows(PluginPickerView* picker, const QStringList& names)
{
    RowCheck check;
    if (auto* list = picker->findChild<QListView*>()) {
        const QRect visible = list->viewport()->rect();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            if (!rect.intersects(visible))
                continue;
            ++check.rows;
            check.squeezed += rect.height() < list->sizeHintForRow(row);
        }
        check.scrolls = list->verticalScrollBar()->maximum() > 0;
        return check;
    }
    for (QAbstractButton* row : picker->findChildren<QAbstractButton*>()) {
        if (!names.contains(row->toolTip()) || !row->isVisible())
            continue;
        ++check.rows;
        check.squeezed += row->height() < row->sizeHint().height();
        for (QWidget* up = row->parentWidget(); up && up != picker; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                check.scrolls = check.scrolls || scroll->verticalScrollBar()->maximum() > 0;
    }
    return check;
}

class PluginPickerRowsLive : public ::testing::TestWithParam<int> {};

TEST_P(PluginPickerRowsLive, RowsKeepTheirHeightAndTheListScrolls)
{
    const int count = GetParam();
    FakeEngine engine{0, true};
    QStringList names;
    engine.state().edit([&](DemoEngine& state) {
        state.available.clear();
        for (int i = 0; i < count; ++i) {
            const std::string name = "Plugin " + std::to_string(i + 1);
            state.available.push_back({name, "Maker", "VST3", "EQ", false});
            names << QString::fromStdString(name);
        }
        return 0;
    });
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    ASSERT_TRUE(readEngineState(client));
    ASSERT_EQ(client.availablePlugins().size(), count);

    FloatingPanel panel(new MixerView(client, MainTab::effects));
    showWindow(panel);
    QWidget* addEffect = nullptr;
    for (RackCard* card : panel.findChildren<RackCard*>())
        if (card->rack().id == QLatin1String("sys"))
            addEffect = card->findChild<LWAddLabel*>()->parentWidget();
    xClick(addEffect);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* picker = QApplication::activePopupWidget()->findChild<PluginPickerView*>();
    ASSERT_NE(picker, nullptr);
    QTest::qWait(300);

    const RowCheck check = checkRows(picker, names);
    EXPECT_GE(check.rows, 3) << "too few rows visible";
    EXPECT_EQ(check.squeezed, 0) << "rows squeezed below their size hint";
    EXPECT_TRUE(check.scrolls);
}

INSTANTIATE_TEST_SUITE_P(Counts, PluginPickerRowsLive, ::testing::Values(12, 72),
                         [](const auto& info) { return std::to_string(info.param) + "Plugins"; });

}  // namespace
