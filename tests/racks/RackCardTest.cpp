// The rack card against the fake engine: each control sends exactly its one
// request, and the card shows what it is handed.
#include "racks/RackCard.h"
#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWMiniMeter.h"
#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWText.h"
#include "racks/PluginPickerView.h"
#include "racks/RackGainRow.h"
#include "racks/RackPluginLine.h"
#include "support/FindChild.h"
#include "support/PaintCounts.h"
#include "support/PickerRows.h"
#include "support/RenderAt2x.h"

#include "FakeEngine.h"
#include "PluginLineButtons.h"

#include <QAbstractSlider>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The views' children, found as Qt tests find them.
template<class V> LWPlainButton* stateButton(const V& view)
{
    return child<LWPlainButton>(&*view, "rackState");
}
template<class V> LWText* stateText(const V& view)
{
    return child<LWText>(&*view, "rackStateText");
}
template<class V> LWMiniMeter* meterView(const V& view)
{
    return child<LWMiniMeter>(&*view, "rackMeter");
}
template<class V> RackGainRow* inputRow(const V& view)
{
    return child<RackGainRow>(&*view, "inputGain");
}
template<class V> RackGainRow* outputRow(const V& view)
{
    return child<RackGainRow>(&*view, "outputGain");
}
template<class V> QList<RackPluginLine*> lines(const V& view)
{
    return childrenInLayoutOrder<RackPluginLine>(&*view, nullptr);
}
template<class V> QWidget* missingLine(const V& view)
{
    return child<QWidget>(&*view, "missingPlugins");
}
template<class V> LWText* missingText(const V& view)
{
    return child<LWText>(&*view, "missingText");
}
template<class V> LWPlainButton* missingRemoveButton(const V& view)
{
    return child<LWPlainButton>(&*view, "removeMissing");
}
template<class V> LWPlainButton* addButton(const V& view)
{
    return child<LWPlainButton>(&*view, "addEffect");
}
// The picker's popover while it is open, else null; it hangs from the card's window.
template<class V> LWPopover* popover(const V& card)
{
    const QList<LWPopover*> open = childrenNamed<LWPopover>(card->window(), "pluginPickerPopover");
    return open.isEmpty() ? nullptr : open.first();
}
template<class V> PluginPickerView* picker(const V& card)
{
    LWPopover* open = popover(card);
    return open ? qobject_cast<PluginPickerView*>(open->content()) : nullptr;
}
template<class V> QWidget* gainSlider(const V& view)
{
    return child<QWidget>(&*view, "gainSlider");
}

PluginInfo plugin(std::int64_t index, QString name, bool bypassed = false)
{
    PluginInfo p;
    p.rack = QStringLiteral("mic");
    p.index = index;
    p.name = std::move(name);
    p.manufacturer = QStringLiteral("Marlow Sound");
    p.format = QStringLiteral("VST3");
    p.bypassed = bypassed;
    return p;
}

RackInfo micRack(bool bypassed = false, std::optional<QList<QString>> missing = std::nullopt)
{
    RackInfo r;
    r.id = QStringLiteral("mic");
    r.bypassed = bypassed;
    r.inputGainDb = 3;
    r.outputGainDb = -1.5;
    r.missing = std::move(missing);
    return r;
}

struct Card {
    // The Card fixture's engine is built with explicit arguments, unlike the default-constructed
    // demo engine in the rendering test, which is the populated one.
    FakeEngine engine{0, false};
    // With polling off, the engine sees only the requests the card's controls cause. The demo test
    // calls startPolling itself when it needs meter readings.
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    RackCard card{client,
                  micRack(false, QList<QString>{"Velvet Tape Echo", "Copper Plate"}),
                  {plugin(0, "Quill De-esser"), plugin(1, "Harbor Gate")},
                  std::nullopt,
                  QStringLiteral("mic.fill"),
                  QStringLiteral("Mic FX"),
                  QStringLiteral("Your microphone")};

    Card()
    {
        // The height comes from sizeHint so every row gets its laid-out size. qWait(0) then runs
        // the pending show and layout events before any click.
        card.resize(320, card.sizeHint().height());
        card.show();
        QTest::qWait(0);
    }
    // Clicking the centre keeps the press inside the button whatever size the layout gave it.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

    // The change requests (not the re-reads) that arrived within a short while.
    QList<FakeEngine::Request> changes()
    {
        // This waits up to 10 s for the first change. The extra 150 ms lets a second, unwanted
        // request arrive, so callers' size() == 1 checks catch duplicates as well as absences.
        FakeEngine::waitUntil([&] { return !changeList().isEmpty(); }, 10s);
        QTest::qWait(150);  // anything more would arrive by now
        return changeList();
    }
    QList<FakeEngine::Request> changeList() const
    {
        // GETs are dropped because the card may re-read state after a change, and those reads are
        // not what a control is tested for.
        QList<FakeEngine::Request> out;
        for (const auto& r : engine.requests())
            if (r.method != QLatin1String("GET"))
                out << r;
        return out;
    }
};

QJsonObject json(const QByteArray& body)
{
    // Invalid or non-object JSON gives an empty object, so a malformed body fails the comparison
    // instead of crashing.
    return QJsonDocument::fromJson(body).object();
}

}  // namespace

TEST(RackCard, EachControlSendsExactlyItsRequest)
{
    struct Case {
        const char* control;
        std::function<QWidget*(RackCard&)> widget;
        const char* method;
        const char* path;
        QJsonObject body;
    };
    const Case cases[] = {
        {"state button",
         [](RackCard& c) { return stateButton(&c); },
         "POST",
         "/rack-bypass",
         {{"rack", "mic"}, {"bypassed", true}}},
        {"bypass of the first line",
         [](RackCard& c) { return bypassButton(lines(&c)[0]); },
         "POST",
         "/bypass",
         {{"rack", "mic"}, {"index", 0}, {"bypassed", true}}},
        {"name of the second line",
         [](RackCard& c) { return nameButton(lines(&c)[1]); },
         "POST",
         "/plugins/edit",
         {{"rack", "mic"}, {"index", 1}}},
        {"editor button of the first line",
         [](RackCard& c) { return editButton(lines(&c)[0]); },
         "POST",
         "/plugins/edit",
         {{"rack", "mic"}, {"index", 0}}},
        {"first line moves later",
         [](RackCard& c) { return moveDownButton(lines(&c)[0]); },
         "POST",
         "/plugins/move",
         {{"rack", "mic"}, {"from", 0}, {"to", 1}}},
        {"second line moves earlier",
         [](RackCard& c) { return moveUpButton(lines(&c)[1]); },
         "POST",
         "/plugins/move",
         {{"rack", "mic"}, {"from", 1}, {"to", 0}}},
        {"remove of the second line",
         [](RackCard& c) { return removeButton(lines(&c)[1]); },
         "DELETE",
         "/plugins",
         {{"rack", "mic"}, {"index", 1}}},
        {"Remove on the missing line",
         [](RackCard& c) { return missingRemoveButton(&c); },
         "POST",
         "/racks/clear-missing",
         {{"rack", "mic"}}},
    };
    // A fresh Card per case keeps earlier requests and any state a click changed from leaking into
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        Card f;
        Card::click(c.widget(f.card));
        const auto sent = f.changes();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, QString::fromLatin1(c.method));
        EXPECT_EQ(sent[0].path, QString::fromLatin1(c.path));
        EXPECT_EQ(json(sent[0].body), c.body);
    }
}

TEST(RackCard, GainRowsSendTheirStageOnceAtRelease)
{
    // Both stages run the same drag, and only the row and the "stage" value differ.
    for (const char* stage : {"in", "out"}) {
        SCOPED_TRACE(stage);
        Card f;
        RackGainRow* row = QString::fromLatin1(stage) == "in" ? inputRow(&f.card) : outputRow(&f.card);
        // The static_cast assumes the row's gainSlider is a QAbstractSlider, as the gain-row tests
        // also find it.
        auto* slider = static_cast<QAbstractSlider*>(gainSlider(row));
        // The press lands mid-track and the move goes to a third of the width, so the value really
        // changes before the release.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, 5));
        QTest::mouseMove(slider, QPoint(slider->width() / 3, 5));
        QTest::qWait(100);
        // changeList is read directly here, not changes(), because changes() would wait up to 10 s
        // for a request that must not come.
        EXPECT_TRUE(f.changeList().isEmpty()) << "nothing is sent while dragging";
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 3, 5));
        const auto sent = f.changes();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].path, QStringLiteral("/gain"));
        // The expected dB comes from the row's own rounding of its drag value, so the test does
        // not depend on how pixels map to decibels.
        const QJsonObject expected{
            {"rack", "mic"}, {"stage", stage}, {"db", RackGainRow::roundedToTenth(row->dragValue())}};
        EXPECT_EQ(json(sent[0].body), expected);
    }
}

TEST(RackCard, AddEffectOpensThePickerAtOnceAndAChoiceClosesIt)
{
    Card f;
    // Holding /available keeps the picker's list fetch unanswered, which proves the picker opens
    // before the list arrives.
    f.engine.hold(QStringLiteral("/available"));
    Card::click(addButton(&f.card));
    // Open before the fetch has answered.
    EXPECT_TRUE(f.card.showPluginPicker());
    ASSERT_NE(picker(&f.card), nullptr);
    EXPECT_TRUE(popover(&f.card)->isVisible());
    // The release waits until the fetch has actually reached the engine and is being held.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return f.engine.held() >= 1; }, 3000ms));
    f.engine.release();
    // More than two rows are needed because row 2 is the one clicked below.
    ASSERT_TRUE(
        FakeEngine::waitUntil([&] { return picker(&f.card) && pickerRows(picker(&f.card)).size() > 2; }, 3000ms));

    // Name and format are read from the picker itself, so the expected POST body follows whatever
    // list the engine serves.
    const QString chosenName = pickerRows(picker(&f.card))[2];
    const QString chosenFormat = pickerRows(picker(&f.card), PluginListModel::FormatRole)[2];
    // Clearing here keeps the /available fetch out of the count, and changes() ignores GETs
    // anyway.
    f.engine.clearRequests();
    clickPickerRow(picker(&f.card), 2);
    EXPECT_FALSE(f.card.showPluginPicker()) << "closed at once, before the engine answers";
    const auto sent = f.changes();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, QStringLiteral("/plugins"));
    EXPECT_EQ(json(sent[0].body), (QJsonObject{{"rack", "mic"}, {"name", chosenName}, {"format", chosenFormat}}));
    // The popover goes away through deferred deletion, so posted deletes are flushed before
    // checking it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(popover(&f.card), nullptr);

    // Pressing "Add effect" again fetches again although the list is known.
    f.engine.clearRequests();
    Card::click(addButton(&f.card));
    EXPECT_TRUE(f.card.showPluginPicker());
    // Exactly one /available request per opening, even though the list was already fetched once
    // above.
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return f.engine.count(QStringLiteral("/available")) == 1; }, 3000ms));
    // Dismissing the pop-up clears the flag.
    QTest::keyClick(popover(&f.card), Qt::Key_Escape);
    EXPECT_FALSE(f.card.showPluginPicker());
}

TEST(RackCard, ShowsWhatItIsHanded)
{
    Card f;
    // Missing plug-ins: joined with ", " after "Could not load ".
    EXPECT_TRUE(missingLine(&f.card)->isVisible());
    EXPECT_EQ(missingText(&f.card)->text(), QStringLiteral("Could not load Velvet Tape Echo, Copper Plate"));
    // An empty missing list is handed here, as opposed to none at all, and the rack is now
    // bypassed so the state texts change.
    f.card.setRack(micRack(true, QList<QString>{}));
    EXPECT_FALSE(missingLine(&f.card)->isVisible()) << "an empty list shows no line";
    EXPECT_EQ(stateText(&f.card)->text(), QStringLiteral("Bypassed"));
    EXPECT_EQ(stateText(&f.card)->color(), LW::recRed);
    EXPECT_EQ(stateButton(&f.card)->toolTip(), QStringLiteral("Turn this rack back on"));
    // The button sends the opposite of the shown state: a bypassed rack asks for bypassed false.
    Card::click(stateButton(&f.card));
    const auto sent = f.changes();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(json(sent[0].body), (QJsonObject{{"rack", "mic"}, {"bypassed", false}}));

    // No meter entry: two stubs. A reading moves only the meter.
    EXPECT_EQ(meterView(&f.card)->left(), 0.0);
    // Only the post values and preL are set. The test expects left and right to follow postL and
    // postR, not the pre levels.
    MeterData::RackMeter m;
    m.id = QStringLiteral("mic");
    m.postL = 0.6;
    m.postR = 0.9;
    m.preL = 0.1;
    f.card.setMeter(m);
    EXPECT_EQ(meterView(&f.card)->left(), 0.6);
    EXPECT_EQ(meterView(&f.card)->right(), 0.9);

    // Lines keep their widget per plug-in identity; edges follow the positions.
    RackPluginLine* first = lines(&f.card)[0];
    // Plug-in 0 is now bypassed and a third plug-in is appended. The first widget must survive and
    // take the new bypass state.
    f.card.setPlugins({plugin(0, "Quill De-esser", true), plugin(1, "Harbor Gate"), plugin(2, "Spire Limiter")});
    ASSERT_EQ(lines(&f.card).size(), 3);
    EXPECT_EQ(lines(&f.card)[0], first);
    EXPECT_TRUE(first->plugin().bypassed);
    // The middle line of three can still move later, and the last one cannot.
    EXPECT_FALSE(moveDownButton(lines(&f.card)[1])->isEnabled() == false);
    EXPECT_FALSE(moveDownButton(lines(&f.card)[2])->isEnabled());
    // A single plug-in is both first and last, so neither move button is enabled.
    f.card.setPlugins({plugin(0, "Only")});
    ASSERT_EQ(lines(&f.card).size(), 1);
    EXPECT_FALSE(moveUpButton(lines(&f.card)[0])->isEnabled());
    EXPECT_FALSE(moveDownButton(lines(&f.card)[0])->isEnabled());
    // With no plug-ins there are no lines, but "Add effect" stays reachable.
    f.card.setPlugins({});
    EXPECT_TRUE(lines(&f.card).isEmpty());
    EXPECT_TRUE(addButton(&f.card)->isVisible());
}

TEST(RackCard, DemoEngineCardRendersWithAMovingMeter)
{
    FakeEngine engine;  // the populated demo engine
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    client.refreshAll();
    ASSERT_TRUE(
        FakeEngine::waitUntil([&] { return !client.racks().isEmpty() && !client.plugins().isEmpty(); }, 3000ms));
    // The first rack the engine reports is used, and pluginsOf keeps only the plug-ins whose rack
    // is that id.
    const RackInfo sys = client.racks()[0];
    RackCard card(client, sys, RackCard::pluginsOf(client.plugins(), sys.id), std::nullopt,
                  QStringLiteral("speaker.wave.2.fill"), QStringLiteral("System FX"),
                  QStringLiteral("Everything this computer plays"));
    // The card does not read meters by itself. This connection hands it the reading for its own
    // rack on every metersChanged.
    QObject::connect(&client, &ApiClient::metersChanged, &card,
                     [&] { card.setMeter(RackCard::meterOf(client.meters(), sys.id)); });
    card.resize(340, card.sizeHint().height());
    card.show();
    // The demo engine gives this first rack four plug-ins, so four lines are expected.
    EXPECT_EQ(lines(&card).size(), 4);

    client.startPolling();
    // This first waits for any level above zero, then for a different one, so a single frozen
    // reading cannot pass.
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return meterView(&card)->left() > 0.0; }, 3000ms));
    const double firstLevel = meterView(&card)->left();
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return meterView(&card)->left() != firstLevel; }, 3000ms))
        << "the meter moves";

    // The card is rendered at twice its size over the deep background. When the environment
    // variable is set, the image is also written out for viewing.
    const QImage image = renderAt2x(&card, LW::bgDeep);
    if (const QByteArray dir = qgetenv("HARMOVA_RENDER_DIR"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("rack-card.png")));
    // The card's rounded background and a copper meter bar are on the picture.
    EXPECT_TRUE(closeTo(image.pixelColor(image.width() / 2, 4), LW::bgRow, 2));
}

TEST(RackCard, ACardRemovedWithItsPickerOpenTakesThePickerAlong)
{
    FakeEngine engine{0, false};
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
    QWidget window;
    // The card is heap-allocated with the window as parent, so it can be deleted by hand while the
    // window lives on.
    auto* card = new RackCard(client, micRack(), {}, std::nullopt, QStringLiteral("mic.fill"), QStringLiteral("Mic FX"),
                              QStringLiteral("Your microphone"), &window);
    window.resize(340, 200);
    window.show();
    // The spy counts availablePluginsChanged, which the check below uses to tell that the fetch
    // started by the click has finished.
    QSignalSpy fetched(&client, &ApiClient::availablePluginsChanged);
    QTest::mouseClick(addButton(card), Qt::LeftButton);
    // QPointer turns null once the popover is destroyed, so its fate can be checked after the card
    // is gone.
    QPointer<LWPopover> open = popover(card);
    ASSERT_TRUE(open);
    delete card;
    // Any deleteLater issued during the card's destruction only runs when posted deletes are
    // flushed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
    // The fetch it started ends without a view to touch (a sanitizer build sees a touch).
    EXPECT_TRUE(FakeEngine::waitUntil([&] { return fetched.count() > 0; }, 10s));
}

// The meters are read 30 times a second: a reading repaints the card's meter,
// and nothing of the card or the window under it.
TEST(RackCard, AMeterReadingRepaintsTheMeterAlone)
{
    // Declared before the fixture, the window is destroyed after it, so the card, a member of
    // Card, leaves the window on its own destruction before the window could delete it.
    QWidget window;  // outlives the card it hosts
    Card c;
    window.setObjectName(QStringLiteral("window"));
    // With its own filled background, the window would show up in the paint counts if a meter
    // reading reached it.
    window.setAutoFillBackground(true);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, LW::bgDeep);
    window.setPalette(black);
    c.card.setParent(&window);
    c.card.setObjectName(QStringLiteral("card"));
    window.resize(c.card.size());
    // setParent hides a widget, so the card must be shown again inside the window.
    c.card.show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounts paints;
    // Paints from showing and exposing are let through and then forgotten, so only the reading's
    // paints are counted.
    paints.settleAndReset();

    c.card.setMeter(MeterData::RackMeter{QStringLiteral("mic"), 0.5, 0.5, 0.42, 0.37});
    paints.flush();
    EXPECT_EQ(paints.painted(), "rackMeter");

    paints.settleAndReset();
    // An identical reading must paint nothing at all, the meter included.
    c.card.setMeter(MeterData::RackMeter{QStringLiteral("mic"), 0.5, 0.5, 0.42, 0.37});
    paints.flush();
    EXPECT_EQ(paints.painted(), "") << "the same reading again";
}
