// The root view's tab: which tab it opens on, when it remembers and announces
// a change, and which select requests it follows.
#include "RootViewTesting.h"
#include "support/FindChild.h"

#include "kit/LWPlainButton.h"
#include "panel/EffectsPage.h"
#include "panel/MixerView.h"
#include "panel/NotificationCenter.h"
#include "panel/TabHeading.h"

namespace {

// The shown tab's page: the app mixer itself on the Mixer tab.
template<class V> QWidget* tabContent(const V& view)
{
    // childIfAny gives null when no "tabContent" child exists, and on the Mixer tab the app mixer
    // takes its place. Comparing the result before and after a selection tells whether the page
    // was rebuilt.
    QWidget* page = childIfAny<QWidget>(&*view, "tabContent");
    return page ? page : appMixer(view);
}

class MixerViewTabTest : public RootViewTest {
protected:
    MixerViewTabTest()
    {
        // The observer has no object filter, so every MainTab::changed post from any view in the
        // test is appended to announced. The destructor removes it so a later test's posts never
        // reach a fixture that is gone.
        m_token = NotificationCenter::defaultCenter().addObserver(MainTab::changed, nullptr,
                                                                  [this](const QVariant& o) { announced << o; });
    }
    ~MixerViewTabTest() override { NotificationCenter::defaultCenter().removeObserver(m_token); }

    static void clickHeading(MixerView& view, MainTab tab)
    {
        click(tabHeading(&view)->button(tab));
        QCoreApplication::processEvents();  // the old page goes once its click handler returned
    }

    // Each announced object, in posting order. The tests check how many there are, and that each
    // is a QString naming the new tab.
    QList<QVariant> announced;
    NotificationCenter::Token m_token = 0;
};

struct OpenCase {
    const char* why;
    std::optional<QString> stored;
    MainTab expected;
};

TEST_F(MixerViewTabTest, PanelOpensOnTheRememberedTab)
{
    // Only the exact lowercase "effects" opens the effects tab. A capitalised or empty value falls
    // back to mixer, just as nothing stored does.
    const OpenCase cases[] = {
        {"first launch: nothing stored", std::nullopt, MainTab::mixer},
        {"effects", QString("effects"), MainTab::effects},
        {"capitalised", QString("Effects"), MainTab::mixer},
        {"empty", QString(""), MainTab::mixer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The case with nothing stored has to stay first: nothing in this loop clears a value that
        // an earlier case stored.
        if (c.stored)
            storeTabSetting(*c.stored);
        MixerView view(client, std::nullopt);
        EXPECT_EQ(view.tab(), c.expected);
        EXPECT_TRUE(view.remembersTab());
        // Only the shown tab's page is built; the other page does not exist at all.
        EXPECT_EQ(appMixer(&view) != nullptr, c.expected == MainTab::mixer);
        EXPECT_EQ(effectsPage(&view) != nullptr, c.expected == MainTab::effects);
    }
}

TEST_F(MixerViewTabTest, SelectingTheShownTabWritesAndPostsNothing)
{
    MixerView view(client, std::nullopt);
    present(view);
    QWidget* content = tabContent(&view);
    // The already shown tab is selected both ways, by its heading and by a select request.
    clickHeading(view, MainTab::mixer);
    NotificationCenter::defaultCenter().post(MainTab::select, QString("mixer"));
    EXPECT_EQ(view.tab(), MainTab::mixer);
    EXPECT_EQ(tabContent(&view), content) << "the page is not rebuilt";
    // An invalid QVariant means the setting was never written.
    EXPECT_FALSE(storedTabSetting().isValid());
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(MixerViewTabTest, HeadingChangeIsRememberedAndAnnounced)
{
    MixerView view(client, std::nullopt);
    present(view);
    clickHeading(view, MainTab::effects);
    EXPECT_EQ(view.tab(), MainTab::effects);
    EXPECT_EQ(storedTabSetting().toString(), "effects");
    ASSERT_EQ(announced.size(), 1);
    // The announced object is the tab's name as a string, not the enum value.
    EXPECT_EQ(announced[0].typeId(), QMetaType::QString);
    EXPECT_EQ(announced[0].toString(), "effects");

    clickHeading(view, MainTab::mixer);
    EXPECT_EQ(storedTabSetting().toString(), "mixer");
    ASSERT_EQ(announced.size(), 2);
    EXPECT_EQ(announced[1].toString(), "mixer");
}

TEST_F(MixerViewTabTest, SelectNotificationWithEffectsSwitchesStoresAndAnnounces)
{
    MixerView view(client, std::nullopt);
    // The view is never presented: a select request switches it while it is hidden too.
    NotificationCenter::defaultCenter().post(MainTab::select, QString("effects"));
    EXPECT_EQ(view.tab(), MainTab::effects);
    EXPECT_NE(effectsPage(&view), nullptr);
    EXPECT_EQ(storedTabSetting().toString(), "effects");
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0].toString(), "effects");
}

struct IgnoredCase {
    const char* why;
    QVariant object;
};

TEST_F(MixerViewTabTest, SelectNotificationsThatNameNoTabChangeNothing)
{
    // Only a QString holding an exact lowercase tab name counts. A QByteArray with the same
    // letters, a number or an empty QVariant are all ignored.
    const IgnoredCase cases[] = {
        {"capitals", QString("EFFECTS")},
        {"other word", QString("racks")},
        {"empty string", QString("")},
        {"a number", 1},
        {"a byte string", QByteArray("effects")},
        {"no object", QVariant()},
    };
    MixerView view(client, std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        NotificationCenter::defaultCenter().post(MainTab::select, c.object);
        EXPECT_EQ(view.tab(), MainTab::mixer);
    }
    EXPECT_FALSE(storedTabSetting().isValid());
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(MixerViewTabTest, ForcedTabIgnoresTheStoredOneAndNeverWritesOrAnnounces)
{
    storeTabSetting("effects");
    // A forced tab wins over the stored "effects" and turns remembering off.
    MixerView view(client, MainTab::mixer);
    present(view);
    EXPECT_EQ(view.tab(), MainTab::mixer);
    EXPECT_FALSE(view.remembersTab());

    // It still switches, on headings and on requests alike.
    clickHeading(view, MainTab::effects);
    EXPECT_EQ(view.tab(), MainTab::effects);
    NotificationCenter::defaultCenter().post(MainTab::select, QString("mixer"));
    EXPECT_EQ(view.tab(), MainTab::mixer);

    // The value stored before the view was built is untouched by both switches.
    EXPECT_EQ(storedTabSetting().toString(), "effects");
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(MixerViewTabTest, EveryLiveViewFollowsTheRequestAndAGoneOneIsNotCalled)
{
    MixerView remembering(client, std::nullopt);
    MixerView forced(client, MainTab::mixer);
    {
        // This view is destroyed before the post. The test only passes if the view's observer left
        // with it, so the post does not call into freed memory.
        MixerView gone(client, MainTab::mixer);
    }
    NotificationCenter::defaultCenter().post(MainTab::select, QString("effects"));
    EXPECT_EQ(remembering.tab(), MainTab::effects);
    EXPECT_EQ(forced.tab(), MainTab::effects);
    // The forced view switches too but stays silent, so the single announcement is the remembering
    // view's.
    EXPECT_EQ(announced.size(), 1) << "only the remembering view announces";
}

}  // namespace
