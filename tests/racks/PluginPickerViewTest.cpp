// The plug-in picker: its filter, its three content states against the fake
// engine, and what a click reports.
#include "racks/PluginPickerView.h"
#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWText.h"

#include "FakeEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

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

struct Picker {
    FakeEngine engine;
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    QList<AvailablePlugin> chosen;
    std::unique_ptr<PluginPickerView> view;

    Picker() { client.setPausesForTesting({10ms, 20ms, 50ms}); }
    void open()
    {
        view = std::make_unique<PluginPickerView>(client, [this](const AvailablePlugin& p) { chosen << p; });
        view->show();
    }
    bool wait(const std::function<bool()>& condition) { return FakeEngine::waitUntil(condition, 3000ms); }
    // The engine's status reply with the given scan part.
    void answerStatusWithScan(QJsonObject scan)
    {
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
        EXPECT_EQ(names(PluginPickerView::filter(all, c.search)), c.expected) << c.why;
}

TEST(PluginPickerView, ShownWithNoPluginsFetchesEachTimeAndShowsTheEmptyView)
{
    Picker p;
    p.engine.answer(QStringLiteral("/available"), 200, "[]");
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.engine.count(QStringLiteral("/available")) == 1; }));
    EXPECT_EQ(p.view->content(), PluginPickerView::Content::Empty);
    EXPECT_TRUE(p.view->emptyRescanButton()->isVisible());
    EXPECT_TRUE(p.view->searchField()->isVisible());
    p.view->hide();
    p.view->show();
    ASSERT_TRUE(p.wait([&] { return p.engine.count(QStringLiteral("/available")) == 2; }));

    // The engine now has plug-ins: the list replaces the empty view.
    p.engine.clearScripts();
    p.view->hide();
    p.view->show();
    ASSERT_TRUE(p.wait([&] { return p.view->content() == PluginPickerView::Content::List; }));
    EXPECT_EQ(p.view->rows().size(), 10);
    EXPECT_EQ(p.view->countText()->text(), QStringLiteral("10 found"));

    // With a list known, showing reads nothing.
    const int reads = p.engine.count(QStringLiteral("/available"));
    p.open();
    QTest::qWait(100);
    EXPECT_EQ(p.engine.count(QStringLiteral("/available")), reads);
}

TEST(PluginPickerView, SearchingFiltersRowsButTheCountKeepsEveryPlugin)
{
    Picker p;
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.view->rows().size() == 10; }));
    QTest::keyClicks(p.view->searchField(), QStringLiteral("marlow"));
    EXPECT_EQ(p.view->searchText(), QStringLiteral("marlow"));
    QStringList shown;
    for (PickerRow* row : p.view->rows())
        shown << row->plugin().name;
    EXPECT_EQ(shown, (QStringList{"Ember Saturator", "Quill De-esser", "Fathom Delay"}));
    p.view->setSearchText(QStringLiteral("no such thing"));
    EXPECT_TRUE(p.view->rows().isEmpty());
    EXPECT_EQ(p.view->content(), PluginPickerView::Content::List);
    EXPECT_EQ(p.view->countText()->text(), QStringLiteral("10 found"));
}

TEST(PluginPickerView, ClickingARowReportsItOnceAndChangesNothingElse)
{
    Picker p;
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.view->rows().size() == 10; }));
    p.view->setSearchText(QStringLiteral("synth"));
    ASSERT_EQ(p.view->rows().size(), 1);
    PickerRow* row = p.view->rows().first();
    EXPECT_EQ(row->symbolName(), QStringLiteral("pianokeys"));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, 3));
    ASSERT_EQ(p.chosen.size(), 1);
    EXPECT_EQ(p.chosen[0].name, QStringLiteral("Cinder Synth"));
    EXPECT_EQ(p.chosen[0].format, QStringLiteral("VST3"));
    EXPECT_EQ(p.view->searchText(), QStringLiteral("synth"));
    EXPECT_EQ(p.view->rows().size(), 1);
    EXPECT_TRUE(p.view->isVisible());
}

TEST(PluginPickerView, RowSymbolAndBadge)
{
    PickerRow effect(available("Drift", "Oxbow", "lv2"));
    EXPECT_EQ(effect.symbolName(), QStringLiteral("waveform"));
    EXPECT_EQ(effect.badgeText(), QStringLiteral("LV2"));
    PickerRow instrument(available("Cinder", "Kestrel", "AudioUnit", true));
    EXPECT_EQ(instrument.symbolName(), QStringLiteral("pianokeys"));
    EXPECT_EQ(instrument.badgeText(), QStringLiteral("AUDIOUNIT"));
}

TEST(PluginPickerView, RescanShowsTheScanAtOnceThenItsProgress)
{
    Picker p;
    p.open();
    ASSERT_TRUE(p.wait([&] { return p.view->rows().size() == 10; }));
    p.engine.hold(QStringLiteral("/status"));
    QTest::mouseClick(p.view->listRescanButton(), Qt::LeftButton);
    // No progress read yet: gear, spinner and "Starting scan...", search still there.
    EXPECT_EQ(p.view->content(), PluginPickerView::Content::Scanning);
    EXPECT_TRUE(p.view->startingView()->isVisible());
    EXPECT_FALSE(p.view->progressView()->isVisible());
    EXPECT_TRUE(p.view->searchField()->isVisible());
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
    const Case cases[] = {
        {"progress with a format and a second attempt", "VST3", 0.425, 2, "Scanning VST3", "42%", true},
        {"no format yet, first attempt", "", 0.0, 1, "Starting...", "0%", false},
        {"progress out of range is held to the track", "LV2", 1.6, 3, "Scanning LV2", "100%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QJsonObject scan{{"active", true}, {"progress", c.progress}, {"found", 17}, {"total", 40},
                         {"format", c.format}, {"attempts", c.attempts}};
        p.answerStatusWithScan(scan);
        p.engine.release();
        ASSERT_TRUE(p.wait([&] { return p.client.scanStatus() && p.client.scanStatus()->progress == c.progress; }));
        EXPECT_TRUE(p.view->progressView()->isVisible());
        EXPECT_FALSE(p.view->startingView()->isVisible());
        EXPECT_EQ(p.view->scanTitle()->text(), c.title);
        EXPECT_EQ(p.view->foundText()->text(), QStringLiteral("17 found"));
        EXPECT_EQ(p.view->percentText()->text(), c.percent);
        EXPECT_EQ(p.view->retryText()->isVisible(), c.retry);
        if (c.retry)
            EXPECT_EQ(p.view->retryText()->text(), QStringLiteral("retry %1").arg(c.attempts));
        EXPECT_EQ(p.view->retryText()->color(), LW::recRed);
        const qreal width = p.view->progressBar()->width();
        EXPECT_NEAR(ScanProgressBar::fillWidth(width, c.progress), width * std::clamp(c.progress, 0.0, 1.0), 1e-9);
    }

    // The scan ends: back to the list.
    QJsonObject done{{"active", false}, {"progress", 1.0}, {"found", 12}, {"total", 12}, {"format", ""}, {"attempts", 1}};
    p.answerStatusWithScan(done);
    ASSERT_TRUE(p.wait([&] { return !p.client.isScanning(); }));
    EXPECT_EQ(p.view->content(), PluginPickerView::Content::List);
}
