// The plug-in picker opened from a rack card when the client already holds
// the plug-in list: every row keeps its natural height and the list scrolls,
// whether the picker draws its rows as widgets or as a list view; and its
// keys, pressed for real: Down moves into the list and never adds, Enter adds.
#include "LiveTesting.h"
#include "PanelAnchors.h"

#include "FakeEngine.h"
#include "app/FloatingPanel.h"
#include "engine/ApiClient.h"
#include "panel/MixerView.h"
#include "racks/PluginPickerView.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QCoroTask>
#include <QListView>
#include <QPointer>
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

// Opens the System rack's picker with a real click on its "Add effect";
// nullptr when no picker opened.
PluginPickerView* openSystemRackPicker(QWidget& panel)
{
    const QWidget* addEffect = addEffectOf(&panel, QStringLiteral("sys"));
    if (!addEffect)
        return nullptr;
    xClick(addEffect);
    if (!waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        return nullptr;
    return QApplication::activePopupWidget()->findChild<PluginPickerView*>();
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
    PluginPickerView* picker = openSystemRackPicker(panel);
    ASSERT_NE(picker, nullptr);
    QTest::qWait(300);

    const RowCheck check = checkRows(picker, names);
    EXPECT_GE(check.rows, 3) << "too few rows visible";
    EXPECT_EQ(check.squeezed, 0) << "rows squeezed below their size hint";
    EXPECT_TRUE(check.scrolls);
}

INSTANTIATE_TEST_SUITE_P(Counts, PluginPickerRowsLive, ::testing::Values(12, 72),
                         [](const auto& info) { return std::to_string(info.param) + "Plugins"; });

// ---------------------------------------------------------------------------
// Keys: what the search leaves, the keys pressed after it, and what follows.

constexpr int kClosed = -2;  // the picker closed

struct KeyCase {
    const char* name;
    const char* typed;  // into the search field, right after the picker opens
    QStringList keys;  // then these, as xdotool names them
    const char* added;  // the one plug-in added, or nullptr for none
    int currentRow;  // without an addition: the list's highlighted row, -1 for the focus in the field, or kClosed
    const char* search;  // without an addition: the search field's text at the end
};
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

const KeyCase kKeyCases[] = {
    {"OneMatchDownHighlightsTheRowAndAddsNothing", "Fathom", {"Down"}, nullptr, 0, "Fathom"},
    {"OneMatchDownThenEnterAddsIt", "Fathom", {"Down", "Return"}, "Fathom Delay"},
    {"OneMatchEnterInTheFieldAddsIt", "Fathom", {"Return"}, "Fathom Delay"},
    {"SeveralMatchesDownDownEnterAddsTheSecond", "Delay", {"Down", "Down", "Return"}, "Grain Delay"},
    {"SeveralMatchesEnterInTheFieldAddsNothing", "Delay", {"Return"}, nullptr, -1, "Delay"},
    {"DownStopsAtTheLastRow", "Delay", {"Down", "Down", "Down", "Down", "Down"}, nullptr, 2, "Delay"},
    {"UpFromTheFirstRowReturnsToTheField", "Delay", {"Down", "Up"}, nullptr, -1, "Delay"},
    {"TypingInTheListGoesOnSearching", "Dela", {"Down", "y"}, nullptr, -1, "Delay"},
    {"EscapeInTheListClosesAndAddsNothing", "Delay", {"Down", "Escape"}, nullptr, kClosed, nullptr},
};

class PluginPickerKeysLive : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PluginPickerKeysLive, DownMovesAndOnlyEnterAdds)
{
    const KeyCase& c = GetParam();
    FakeEngine engine{0, true};
    engine.state().edit([](DemoEngine& state) {
        state.available = {{"Fathom Delay", "Deepwater", "VST3", "Delay", false},
                           {"Grain Delay", "Mill", "CLAP", "Delay", false},
                           {"Glass Reverb", "Mill", "LV2", "Reverb", false},
                           {"Tape Delay", "Reel", "VST3", "Delay", false}};
        return 0;
    });
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    ASSERT_TRUE(readEngineState(client));

    FloatingPanel panel(new MixerView(client, MainTab::effects));
    showWindow(panel);
    // Adding closes the picker, and the pop-up deletes it.
    const QPointer<PluginPickerView> picker = openSystemRackPicker(panel);
    ASSERT_NE(picker, nullptr);
    const QPointer<QWidget> popUp = picker->window();
    auto* field = picker->findChild<QLineEdit*>(QStringLiteral("searchField"));
    auto* list = picker->findChild<QListView*>(QStringLiteral("pluginList"));
    ASSERT_TRUE(field && list);
    // The pointer away from the rows, so no row is drawn as hovered.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QString::fromUtf8(c.typed)});
    ASSERT_TRUE(waitFor([&] { return field->text() == QString::fromUtf8(c.typed); })) << "the search has not the typing";
    QTest::qWait(200);
    const QRect firstRow(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).topLeft()),
                         list->visualRect(list->model()->index(0, 0)).size());
    const QImage firstRowBefore = grabScreen().copy(firstRow);

    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + c.keys);
    QTest::qWait(500);

    const auto additions = [&] {
        QStringList names;
        for (const FakeEngine::Request& r : engine.requests())
            if (r.path == QLatin1String("/plugins") && r.method == QLatin1String("POST"))
                names << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("name")).toString();
        return names;
    };
    if (c.added) {
        ASSERT_TRUE(waitFor([&] { return !additions().isEmpty(); }, 10s)) << "nothing was added";
        QTest::qWait(300);
        EXPECT_EQ(additions().join(u','), QString::fromUtf8(c.added)) << "added once, and only that one";
        EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; })) << "the picker stayed";
        return;
    }
    EXPECT_TRUE(additions().isEmpty()) << "a key added " << additions().join(u',').toStdString();
    if (c.currentRow == kClosed) {
        EXPECT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; })) << "the picker stayed";
        return;
    }
    ASSERT_TRUE(picker && QApplication::activePopupWidget() == popUp) << "the picker closed";
    EXPECT_EQ(field->text(), QString::fromUtf8(c.search));
    if (c.currentRow < 0) {
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard is not in the search field";
        return;
    }
    EXPECT_EQ(QApplication::focusWidget(), list) << "the keyboard is not in the list";
    EXPECT_EQ(list->currentIndex().row(), c.currentRow);
    if (c.currentRow == 0)
        EXPECT_NE(grabScreen().copy(firstRow), firstRowBefore) << "the row the keyboard is on looks as before";
}

INSTANTIATE_TEST_SUITE_P(Keys, PluginPickerKeysLive, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
