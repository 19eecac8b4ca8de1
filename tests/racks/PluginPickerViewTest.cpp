// The plug-in picker: its filter, its three content states against the fake
// engine, what each row shows, how rows are laid out, and what a click reports.
#include "racks/PluginPickerView.h"
#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWText.h"
#include "racks/PluginListModel.h"
#include "racks/PluginRowDelegate.h"
#include "racks/ScanProgressBar.h"
#include "support/FindChild.h"
#include "support/PickerRows.h"

#include "FakeEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Without more arguments, this makes a VST3 effect.
AvailablePlugin available(QString name, QString maker, QString format = QStringLiteral("VST3"), bool instrument = false)
{
    AvailablePlugin p;
    p.name = std::move(name);
    p.manufacturer = std::move(maker);
    p.format = std::move(format);
    p.isInstrument = instrument;
    return p;
}

QStringList names(const QList<AvailablePlugin>& plugins)
{
    QStringList out;
    for (const auto& p : plugins)
        out << p.name;
    return out;
}

// What the model shows for `search` over `plugins`.
QStringList filtered(const QList<AvailablePlugin>& plugins, const QString& search)
{
    PluginListModel model;
    model.setPlugins(plugins);
    model.setSearchText(search);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 0).data().toString();
    return shown;
}

struct Picker {
    FakeEngine engine;
    // Polling is off, so requests are sent only when something asks for them.
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off, {10ms, 20ms, 50ms}};
    QList<AvailablePlugin> chosen;
    std::unique_ptr<PluginPickerView> view;

    void open()
    {
        // Each open() replaces the view, so the unique_ptr destroys the previous one first; every
        // picked plug-in is added to chosen.
        view = std::make_unique<PluginPickerView>(client, [this](const AvailablePlugin& p) { chosen << p; });
        view->show();
    }
    bool wait(const std::function<bool()>& condition) { return FakeEngine::waitUntil(condition, 3000ms); }
    template<class T = QWidget> T* find(const char* name) const { return child<T>(view.get(), name); }
    // The one content state on screen: "scanningView", "listView" or "emptyView".
    QString content() const
    {
        // Returns the first visible content view in this order, or an empty string if none is
        // visible.
        for (const char* name : {"scanningView", "listView", "emptyView"})
            if (find(name)->isVisible())
                return QLatin1String(name);
        return {};
    }
    QStringList rows() const { return pickerRows(view.get()); }
    // The engine's status reply with the given scan part.
    void answerStatusWithScan(QJsonObject scan)
    {
        // Starts from the fake engine's own /status reply, replaces its scan object, and scripts
        // the result as the answer to every later /status request.
        const auto answer = engine.state().handle("GET", "/status", "");
        QJsonObject status = QJsonDocument::fromJson(QByteArray::fromStdString(answer.body)).object();
        status.insert(QStringLiteral("scan"), scan);
        engine.answer(QStringLiteral("/status"), 200, QJsonDocument(status).toJson(QJsonDocument::Compact));
    }
};

}  // namespace

TEST(PluginPickerView, FilterMatchesNameOrManufacturerIgnoringCase)
{
    const QList<AvailablePlugin> all = {
        available("Glasswing EQ", "Kestrel Audio"),
        available("Tidewater", "Fenwick Labs"),
        available("RoomVerb", "Oxbow"),  // no blank anywhere
        available("Kestrel Tape", "Marlow"),
    };
    struct Case {
        const char* why;
        QString search;
        QStringList expected;
    };
    // A single blank matches only names or makers that contain one, so "RoomVerb" by "Oxbow" drops
    // out; " eq " keeps its blanks and matches nothing.
    const Case cases[] = {
        {"empty search lists everything in order", "", names(all)},
        {"name, other letter case", "glassWING", {"Glasswing EQ"}},
        {"manufacturer matches too, engine order kept", "kestrel", {"Glasswing EQ", "Kestrel Tape"}},
        {"a blank only matches names or makers with a blank", " ", {"Glasswing EQ", "Tidewater", "Kestrel Tape"}},
        {"blanks are not trimmed", " eq ", {}},
        {"format is not searched", "VST3", {}},
        {"nothing matches", "zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filtered(all, c.search), c.expected) << c.why;
}

TEST(PluginPickerView, ShownWithNoPluginsFetchesEachTimeAndShowsTheEmptyView)
{
    Picker p;
    // The scripted empty list makes the fake engine report no plug-ins.
    p.engine.answer(QStringLiteral("/available"), 200, "[]");
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.engine.count(QStringLiteral("/available")) == 1; }));
    EXPECT_EQ(p.content(), "emptyView");
    EXPECT_TRUE(p.find("emptyRescan")->isVisible());
    EXPECT_TRUE(p.find("searchField")->isVisible());
    p.view->hide();
    // While the list is empty, every show sends a new request, which raises the /available count
    // to 2.
    p.view->show();
    ASSERT_TRUE(p.wait([&] { return p.engine.count(QStringLiteral("/available")) == 2; }));

    // The engine now has plug-ins: the list replaces the empty view.
    p.engine.clearScripts();
    p.view->hide();
    p.view->show();
    ASSERT_TRUE(p.wait([&] { return p.content() == "listView"; }));
    EXPECT_EQ(p.rows().size(), 10);
    EXPECT_EQ(p.find<LWText>("pluginCount")->text(), QStringLiteral("10 found"));

    // With a list known, showing reads nothing.
    const int reads = p.engine.count(QStringLiteral("/available"));
    // A new view created while the client already holds the list sends no request; the 100 ms wait
    // gives any stray request time to be counted.
    p.open();
    QTest::qWait(100);
    EXPECT_EQ(p.engine.count(QStringLiteral("/available")), reads);
}

TEST(PluginPickerView, SearchingFiltersRowsButTheCountKeepsEveryPlugin)
{
    Picker p;
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.rows().size() == 10; }));
    auto* field = p.find<QLineEdit>("searchField");
    // Typing "marlow" matches by maker, and the three rows keep the engine's order.
    QTest::keyClicks(field, QStringLiteral("marlow"));
    EXPECT_EQ(p.rows(), (QStringList{"Ember Saturator", "Quill De-esser", "Fathom Delay"}));
    // A filter with no match empties the rows but keeps the list view and the full count of 10;
    // the empty view is only for an engine with no plug-ins.
    field->setText(QStringLiteral("no such thing"));
    EXPECT_TRUE(p.rows().isEmpty());
    EXPECT_EQ(p.content(), "listView");
    EXPECT_EQ(p.find<LWText>("pluginCount")->text(), QStringLiteral("10 found"));
    // Clearing the search brings every row back, in the engine's order.
    field->clear();
    EXPECT_EQ(p.rows().size(), 10);
    EXPECT_EQ(p.rows().first(), QStringLiteral("Glasswing EQ"));
}

TEST(PluginPickerView, ClickingARowReportsItOnceAndChangesNothingElse)
{
    Picker p;
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.rows().size() == 10; }));
    p.find<QLineEdit>("searchField")->setText(QStringLiteral("synth"));
    ASSERT_EQ(p.rows(), QStringList{"Cinder Synth"});
    // Picking a row keeps the search text, the filtered rows and the picker window as they were.
    clickPickerRow(p.view.get(), 0);
    ASSERT_EQ(p.chosen.size(), 1);
    EXPECT_EQ(p.chosen[0].name, QStringLiteral("Cinder Synth"));
    EXPECT_EQ(p.chosen[0].format, QStringLiteral("VST3"));
    EXPECT_EQ(p.find<QLineEdit>("searchField")->text(), QStringLiteral("synth"));
    EXPECT_EQ(p.rows().size(), 1);
    EXPECT_TRUE(p.view->isVisible());
}

TEST(PluginPickerView, EachRowShowsItsSymbolNameMakerAndBadge)
{
    PluginListModel model;
    // Row 0 is an lv2 effect and row 1 is an AudioUnit instrument.
    model.setPlugins({available("Drift", "Oxbow", "lv2"), available("Cinder", "Kestrel", "AudioUnit", true)});
    struct Case {
        const char* why;
        int row;
        int role;
        QString shown;
    };
    const Case cases[] = {
        {"an effect shows the waveform", 0, PluginListModel::SymbolRole, "waveform"},
        {"an instrument shows the piano keys", 1, PluginListModel::SymbolRole, "pianokeys"},
        {"a lower-case format is upper-cased in the badge", 0, PluginListModel::BadgeRole, "LV2"},
        {"a long format keeps every letter", 1, PluginListModel::BadgeRole, "AUDIOUNIT"},
        {"the name", 1, Qt::DisplayRole, "Cinder"},
        {"the maker", 1, PluginListModel::ManufacturerRole, "Kestrel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.index(c.row, 0).data(c.role).toString(), c.shown) << c.why;
}

// A picker created while the client already holds the list shows its rows at
// their natural height (not squeezed to a few points) and scrolls when they
// do not all fit.
TEST(PluginPickerView, RowsKeepTheirNaturalHeightAndTheListScrolls)
{
    for (const int count : {12, 72}) {
        SCOPED_TRACE(count);
        Picker p;
        p.engine.state().pad(count, -1, 0);
        // The list is fetched and awaited before open(), so the view is built from data the client
        // already holds.
        p.client.fetchAvailablePlugins();
        ASSERT_TRUE(p.wait([&] { return p.client.availablePlugins().size() == count; }));
        p.open();  // created after the data arrived
        // Pending events run so the view can lay out its rows before their rectangles are read.
        QCoreApplication::processEvents();
        QListView* list = pickerList(p.view.get());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->model()->rowCount(), count);
        const int natural = PluginRowDelegate::rowSize().height();
        EXPECT_GE(natural, 30);
        QStyleOptionViewItem option;
        option.initFrom(list);
        for (int row = 0; row < count; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            // Each row's height must match both the delegate's size hint and the fixed row size,
            // so no row gets squeezed.
            ASSERT_EQ(list->visualRect(index).height(), list->itemDelegate()->sizeHint(option, index).height()) << row;
            ASSERT_EQ(list->visualRect(index).height(), natural) << row;
        }
        // More rows than fit: the list scrolls to its last row.
        ASSERT_GT(count * natural, list->viewport()->height());
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
        const QModelIndex last = list->model()->index(count - 1, 0);
        list->scrollTo(last);
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(last)));
        EXPECT_GT(list->verticalScrollBar()->value(), 0);
    }
}

TEST(PluginPickerView, RescanShowsTheScanAtOnceThenItsProgress)
{
    Picker p;
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.rows().size() == 10; }));
    // Holding /status means no progress can arrive, so the state right after the click is the
    // starting state.
    p.engine.hold(QStringLiteral("/status"));
    QTest::mouseClick(p.find<QAbstractButton>("listRescan"), Qt::LeftButton);
    // No progress read yet: gear, spinner and "Starting scan...", search still there.
    EXPECT_EQ(p.content(), "scanningView");
    EXPECT_TRUE(p.find("scanStarting")->isVisible());
    EXPECT_FALSE(p.find("scanProgress")->isVisible());
    EXPECT_TRUE(p.find("searchField")->isVisible());
    ASSERT_TRUE(p.wait([&] { return p.engine.count(QStringLiteral("/scan")) == 1; }));

    struct Case {
        const char* why;
        QString format;
        double progress;
        int attempts;
        QString title;
        QString percent;
        bool retry;
    };
    // 0.425 is shown as 42%, and 1.6 is held to 100% with a full bar. The retry text appears for 2
    // and 3 attempts but not for 1, and no format gives "Starting...".
    const Case cases[] = {
        {"progress with a format and a second attempt", "VST3", 0.425, 2, "Scanning VST3", "42%", true},
        {"no format yet, first attempt", "", 0.0, 1, "Starting...", "0%", false},
        {"progress out of range is held to the track", "LV2", 1.6, 3, "Scanning LV2", "100%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QJsonObject scan{{"active", true}, {"progress", c.progress}, {"found", 17},
                         {"total", 40},    {"format", c.format},     {"attempts", c.attempts}};
        // The new scan reply is scripted first, and only then is the held request released, so it
        // gets this case's answer.
        p.answerStatusWithScan(scan);
        p.engine.release();
        // The client keeps the raw progress, 1.6 included; it is limited only where it is shown.
        ASSERT_TRUE(p.wait([&] { return p.client.scanStatus() && p.client.scanStatus()->progress == c.progress; }));
        EXPECT_TRUE(p.find("scanProgress")->isVisible());
        EXPECT_FALSE(p.find("scanStarting")->isVisible());
        EXPECT_EQ(p.find<LWText>("scanTitle")->text(), c.title);
        EXPECT_EQ(p.find<LWText>("scanFound")->text(), QStringLiteral("17 found"));
        EXPECT_EQ(p.find<LWText>("scanPercent")->text(), c.percent);
        EXPECT_EQ(p.find<LWText>("scanRetry")->isVisible(), c.retry);
        if (c.retry)
            EXPECT_EQ(p.find<LWText>("scanRetry")->text(), QStringLiteral("retry %1").arg(c.attempts));
        // The retry colour is checked even when the retry text is hidden.
        EXPECT_EQ(p.find<LWText>("scanRetry")->color(), LW::recRed);
        const qreal width = p.find<ScanProgressBar>("scanProgressBar")->width();
        // fillWidth must equal the bar's width times the progress limited to the range 0 to 1.
        EXPECT_NEAR(ScanProgressBar::fillWidth(width, c.progress), width * std::clamp(c.progress, 0.0, 1.0), 1e-9);
    }

    // The scan ends: back to the list.
    QJsonObject done{{"active", false}, {"progress", 1.0}, {"found", 12},
                     {"total", 12},     {"format", ""},    {"attempts", 1}};
    // A scan that is no longer active ends the scanning state, and the list view returns.
    p.answerStatusWithScan(done);
    ASSERT_TRUE(p.wait([&] { return !p.client.isScanning(); }));
    EXPECT_EQ(p.content(), "listView");
}
