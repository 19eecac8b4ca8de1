/*
 * Tests AudioSourcesMenu, which shows one AudioSourceRow per running application and marks the
 * rows whose own pid is in the engine's tapped set. A click on a row or on "All apps" sends the
 * whole new set to "/tapped-pids". The fixture feeds the menu its applications through
 * `setAppSource`, counting each call in `listings`. It writes the tapped set into the engine and
 * reads the status with `setTapped`, which must come before `shownMenu` for the menu to start from
 * that set.
 */
#include "MenuTesting.h"
#include "support/FindChild.h"

#include "kit/AppIconView.h"
#include "kit/LW.h"
#include "kit/LWPlainButton.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "menus/AudioSourceRow.h"
#include "menus/AudioSourcesMenu.h"

#include "kit/WrappingText.h"
#include <QPixmap>
#include <QScrollArea>

#include <algorithm>

namespace {

// The views' children, found as Qt tests find them.
template<class V> LWPlainButton* allAppsButton(const V& view)
{
    // `&*view` accepts the menu's unique_ptr, a raw pointer to the menu, or a row pointer alike.
    return child<LWPlainButton>(&*view, "allApps");
}
template<class V> LWSymbol* allAppsSymbol(const V& view)
{
    return child<LWSymbol>(&*view, "allAppsSymbol");
}
template<class V> WrappingText* countText(const V& view)
{
    return child<WrappingText>(&*view, "sourcesCount");
}
template<class V> QScrollArea* scrollArea(const V& view)
{
    return child<QScrollArea>(&*view, "sourcesScroll");
}
template<class V> QList<AudioSourceRow*> rows(const V& view)
{
    // A null name takes every AudioSourceRow, in the order the layout places them.
    return childrenInLayoutOrder<AudioSourceRow>(&*view, nullptr);
}
template<class V> LWText* nameView(const V& view)
{
    return child<LWText>(&*view, "appName");
}
template<class V> AppIconView* iconView(const V& view)
{
    return child<AppIconView>(&*view, "appIcon");
}

RunningApp app(std::int64_t pid, const QString& name, bool withIcon = true)
{
    RunningApp a;
    a.pid = pid;
    // Each app has a helper pid 1000 above its own; Browser's 7 has helper 1007.
    a.pids = {pid, pid + 1000};
    a.name = name;
    a.bundleId = "com.example." + name.toLower();
    if (withIcon) {
        // A solid 32×32 picture stands as the icon. Without it the icon stays empty, and the row
        // shows the generic symbol.
        QPixmap picture(32, 32);
        picture.fill(Qt::darkCyan);
        a.icon = QIcon(picture);
    }
    return a;
}

class AudioSourcesMenuTest : public MenuTest {
protected:
    // Rows are listed at pids 7, 40 and 51. Only Podcasts has no icon.
    QList<RunningApp> apps{app(7, "Browser"), app(40, "Music"), app(51, "Podcasts", false)};
    int listings = 0;

    // A menu shown with `apps` as the running applications.
    std::unique_ptr<AudioSourcesMenu> shownMenu()
    {
        // Built with an empty list, so every row comes from the app source installed next.
        auto menu = std::make_unique<AudioSourcesMenu>(client, QList<RunningApp>{});
        menu->setAppSource([this] {
            ++listings;
            return apps;
        });
        present(*menu);
        return menu;
    }

    void setTapped(std::optional<std::vector<std::int64_t>> pids)
    {
        state().edit([&](DemoEngine& e) { e.tappedPids = pids; });
        // Reads the status so the client holds the set before a menu is shown.
        await(client.fetchStatus());
    }

    static QList<std::int64_t> marked(const AudioSourcesMenu& menu)
    {
        QList<std::int64_t> pids;
        for (AudioSourceRow* row : rows(&menu))
            if (row->isMarked())
                pids << row->pid();
        return pids;
    }

    QList<qint64> sentPids()
    {
        QList<qint64> pids = intList(lastBody("/tapped-pids")["pids"]);
        // Sorted so that the check does not depend on the order in which the menu writes the set.
        std::sort(pids.begin(), pids.end());
        return pids;
    }
};

TEST_F(AudioSourcesMenuTest, ListIsTakenEachTimeTheMenuIsShown)
{
    auto menu = shownMenu();
    EXPECT_EQ(listings, 1);
    ASSERT_EQ(rows(menu).size(), 3);
    EXPECT_EQ(nameView(rows(menu)[1])->text(), "Music");
    // Hiding and showing asks the source again and rebuilds the rows: 3 become 2.
    apps.removeFirst();
    menu->hide();
    menu->show();
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(rows(menu).size(), 2);
}

struct MarkCase {
    const char* name;
    std::optional<std::vector<std::int64_t>> tapped;  // none: the status has no "tapped_pids"
    bool allApps;
    QList<std::int64_t> marked;
    QString count;  // empty: no count text
};

// With {12, 40} the count is 2, though only Music's row (40) can be marked, since no row has pid
// 12. {1007} counts one app but marks no row, because 1007 is only Browser's helper.
const MarkCase kMarkCases[] = {
    {"no_tapped_pids_means_all_apps", std::nullopt, true, {}, {}},
    {"empty_set_means_all_apps", std::vector<std::int64_t>{}, true, {}, {}},
    {"unlisted_pids_are_counted_too",
     std::vector<std::int64_t>{12, 40},
     false,
     {40},
     "2 app(s) selected. Others are not processed."},
    {"only_the_row_pid_marks_a_row_not_its_helpers",
     std::vector<std::int64_t>{1007},
     false,
     {},
     "1 app(s) selected. Others are not processed."},
};

class AudioSourcesMarkCases : public AudioSourcesMenuTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(AudioSourcesMarkCases, ChecksFollowTheEngineSet)
{
    const MarkCase& c = GetParam();
    setTapped(c.tapped);
    auto menu = shownMenu();
    EXPECT_EQ(menu->allAppsMarked(), c.allApps);
    EXPECT_EQ(allAppsSymbol(menu)->color(), c.allApps ? LW::copperBright : LW::textSecondary);
    EXPECT_EQ(marked(*menu), c.marked);
    EXPECT_EQ(countText(menu)->isVisible(), !c.count.isEmpty());
    if (!c.count.isEmpty())
        EXPECT_EQ(countText(menu)->text(), c.count);
}

INSTANTIATE_TEST_SUITE_P(Sets, AudioSourcesMarkCases, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClickCase {
    const char* name;
    std::optional<std::vector<std::int64_t>> tapped;
    bool statusMissing;
    int row;  // -1: "All apps"
    QList<qint64> sent;
};

// Rows are Browser 7, Music 40 and Podcasts 51. Clicking marked Music removes 40 and leaves {12}.
// Clicking Podcasts adds 51 to {12}. Without a status, the clicked row's pid is sent alone,
// whatever the set was.
const ClickCase kClickCases[] = {
    {"marked_row_leaves_the_set_others_stay", std::vector<std::int64_t>{12, 40}, false, 1, {12}},
    {"unmarked_row_joins_an_empty_set_alone", std::vector<std::int64_t>{}, false, 0, {7}},
    {"unmarked_row_joins_the_set", std::vector<std::int64_t>{12}, false, 2, {12, 51}},
    {"all_apps_clears_everything", std::vector<std::int64_t>{12, 40}, false, -1, {}},
    {"without_status_a_row_is_sent_alone", std::vector<std::int64_t>{12}, true, 1, {40}},
};

class AudioSourcesClickCases : public AudioSourcesMenuTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(AudioSourcesClickCases, SendsTheWholeSet)
{
    const ClickCase& c = GetParam();
    setTapped(c.tapped);
    if (c.statusMissing) {
        // The status read fails, so the client has no status at all.
        engine.answer("/status", 500, "down", "GET");
        await(client.fetchStatus());
        ASSERT_FALSE(client.status());
    }
    auto menu = shownMenu();
    click(c.row < 0 ? static_cast<QWidget*>(allAppsButton(menu)) : rows(menu).at(c.row));
    ASSERT_TRUE(waitForRequests("/tapped-pids"));
    EXPECT_EQ(sentPids(), c.sent);
    // Even an empty set is sent as a JSON array.
    ASSERT_TRUE(lastBody("/tapped-pids")["pids"].isArray());
    // Nothing changes on screen until the status is read again.
    if (!c.statusMissing) {
        // The first status read came from `setTapped`, so a count of 2 means a fresh read after
        // the click.
        ASSERT_TRUE(waitForRequests("/status", 2));
        QList<std::int64_t> expected;
        for (AudioSourceRow* row : rows(menu))
            if (c.sent.contains(row->pid()))
                expected << row->pid();
        EXPECT_EVENTUALLY_EQ(marked(*menu), expected);
        EXPECT_EVENTUALLY_EQ(menu->allAppsMarked(), c.sent.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, AudioSourcesClickCases, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourcesMenuTest, TwoQuickClicksBothStartFromTheOldSet)
{
    setTapped(std::vector<std::int64_t>{});
    // Held requests stay unanswered, so the status is not re-read and both clicks start from the
    // empty set.
    engine.hold("/tapped-pids");
    auto menu = shownMenu();
    click(rows(menu).at(0));
    click(rows(menu).at(1));
    ASSERT_TRUE(FakeEngine::waitUntil([&] { return engine.held() == 2; }, kEventually));
    // The two travel on separate connections, so either may arrive first.
    QList<QList<qint64>> sent;
    for (const QJsonObject& body : bodies("/tapped-pids"))
        sent << intList(body["pids"]);
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (QList<QList<qint64>>{{7}, {40}}));
    // Answers the held requests and settles, so no request is still pending when the test ends.
    engine.release();
    settle();
}

TEST_F(AudioSourcesMenuTest, MissingIconShowsTheGenericSymbolAndLongNamesStayOnOneLine)
{
    apps = {app(3, "A Very Long Application Name That Goes On And On And On Forever"), app(4, "Bare", false)};
    auto menu = shownMenu();
    EXPECT_FALSE(iconView(rows(menu)[0])->showsSymbol());
    EXPECT_TRUE(iconView(rows(menu)[1])->showsSymbol());
    LWText* longName = nameView(rows(menu)[0]);
    // The long name keeps the height of a short one and is shown shortened.
    EXPECT_EQ(longName->height(), nameView(rows(menu)[1])->height());
    EXPECT_NE(longName->shownText(), longName->text());
}

TEST_F(AudioSourcesMenuTest, ManyRowsScrollWhileTheRestStaysInPlace)
{
    apps.clear();
    for (int i = 0; i < 30; ++i)
        apps << app(100 + i, QString("App %1").arg(i, 2, 10, QChar('0')));
    setTapped(std::vector<std::int64_t>{100});
    auto menu = shownMenu();
    // The scroll area is held at 260 px while its content grows taller, and the menu stays below
    // 420 px.
    EXPECT_EQ(scrollArea(menu)->height(), 260);
    EXPECT_EQ(menu->width(), 260);
    EXPECT_GT(scrollArea(menu)->widget()->height(), 260);
    EXPECT_TRUE(countText(menu)->isVisible());
    EXPECT_LT(menu->height(), 420);
    // The scrolled rows are still reachable and clickable.
    AudioSourceRow* last = rows(menu).last();
    scrollArea(menu)->ensureWidgetVisible(last);
    click(last);
    ASSERT_TRUE(waitForRequests("/tapped-pids"));
    // The tapped pid 100 stays, and the last row's 129 joins it.
    EXPECT_EQ(sentPids(), (QList<qint64>{100, 129}));
}

TEST_F(AudioSourcesMenuTest, EmptyListStillOffersAllApps)
{
    apps.clear();
    // With no rows but a tapped pid, "All apps" still sends an empty set.
    setTapped(std::vector<std::int64_t>{5});
    auto menu = shownMenu();
    EXPECT_TRUE(rows(menu).isEmpty());
    click(allAppsButton(menu));
    ASSERT_TRUE(waitForRequests("/tapped-pids"));
    EXPECT_TRUE(sentPids().isEmpty());
}

}  // namespace
