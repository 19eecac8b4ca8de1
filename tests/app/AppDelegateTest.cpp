// The delegate's panel handling in process: the engine's window requests, the
// tab requests passed on to the root view, the width kept in step with tab
// changes, and the keys that hide the panel. The handlers are called directly;
// the session-bus route to them is covered by the program's end-to-end tests.
#include "app/AppDelegate.h"

#include "app/FloatingPanel.h"
#include "panel/MainTab.h"
#include "panel/MixerView.h"
#include "panel/NotificationCenter.h"
#include "platform/DistributedNotificationCenter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The shared client the panel creates talks to nothing: port 0, where
        // nothing can listen (another port might have a listener on some
        // machine). Views show their offline state. Settings go to a private
        // folder.
        qputenv("LUDWELL_API_URL", "http://127.0.0.1:0");
        static QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    }

    // A centre on no bus: the handlers are driven directly.
    DistributedNotificationCenter center{QDBusConnection(QStringLiteral("no-bus"))};
    AppDelegate delegate{&center};
    const std::optional<QString> none;
};

TEST_F(AppDelegateTest, ThePanelIsCreatedOnceAndOnlyHiddenAfterwards)
{
    EXPECT_EQ(delegate.window(), nullptr);
    delegate.handleShowUI(none);
    FloatingPanel* first = delegate.window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_NE(qobject_cast<MixerView*>(first->content()), nullptr);
    EXPECT_TRUE(static_cast<MixerView*>(first->content())->remembersTab());

    delegate.handleShowUI(none);
    delegate.handleHideUI(none);
    EXPECT_EQ(delegate.window(), first);
    EXPECT_FALSE(first->isVisible());
}

TEST_F(AppDelegateTest, HideBeforeAnyPanelDoesNothing)
{
    delegate.handleHideUI(none);
    EXPECT_EQ(delegate.window(), nullptr);
}

TEST_F(AppDelegateTest, ToggleShowsAHiddenOrMissingPanelAndHidesAVisibleOne)
{
    delegate.handleToggleUI(none);
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_TRUE(delegate.window()->isVisible());
    delegate.handleToggleUI(none);
    EXPECT_FALSE(delegate.window()->isVisible());
    delegate.handleToggleUI(none);
    EXPECT_TRUE(delegate.window()->isVisible());
}

TEST_F(AppDelegateTest, ShowTabPassesAnyStringOnInProcessAndNeverShowsThePanel)
{
    QList<QVariant> posted;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(MainTab::select, &context,
                                                    [&](const QVariant& object) { posted << object; });
    delegate.showPanel();
    delegate.handleHideUI(none);

    delegate.handleShowTab(QStringLiteral("effects"));
    delegate.handleShowTab(QStringLiteral("no such tab"));
    delegate.handleShowTab(std::nullopt);  // not a string: dropped

    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[0].typeId(), QMetaType::QString);
    EXPECT_EQ(posted[0].toString(), "effects");
    EXPECT_EQ(posted[1].toString(), "no such tab");
    EXPECT_FALSE(delegate.window()->isVisible());
    EXPECT_EQ(static_cast<MixerView*>(delegate.window()->content())->tab(), MainTab::effects);
}

TEST_F(AppDelegateTest, ATabChangeRefitsThePanelOnlyForARealTab)
{
    delegate.showPanel();
    FloatingPanel* panel = delegate.window();
    const QRect area = panel->screen()->availableGeometry();
    const QRect wide(area.x() + area.width() - 120, area.y() + 5, 440, 520);

    struct Case {
        const char* why;
        QVariant object;
        bool refits;
    };
    const Case cases[] = {
        {"not a tab", QVariant(QStringLiteral("Effects")), false},
        {"not a string", QVariant(1), false},
        {"no object", QVariant(), false},
        {"mixer", QVariant(QStringLiteral("mixer")), true},
        {"effects", QVariant(QStringLiteral("effects")), true},
    };
    for (const Case& c : cases) {
        panel->setGeometry(wide);
        NotificationCenter::defaultCenter().post(MainTab::changed, c.object);
        const QRect expected = c.refits ? FloatingPanel::fittedForTab(wide, area) : wide;
        EXPECT_EQ(panel->geometry(), expected) << c.why;
    }
}

TEST_F(AppDelegateTest, EscapeHidesThePanelOnceTheKeyWatchIsInstalled)
{
    delegate.applicationDidFinishLaunching({QStringLiteral("HarmovaUI")});
    FloatingPanel* panel = delegate.window();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    delegate.handleShowUI(none);
    QTest::keyClick(panel, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(panel, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(AppDelegateTest, AddEffectAnswersOnlyWhileTheDelegateLives)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    struct Case {
        const char* why;
        bool destroyedWhileReading;
        int replies;
    };
    const Case cases[] = {
        {"alive: the unknown app is answered", false, 1},
        {"destroyed during the plug-in read: nothing is answered", true, 0},
    };
    const QString unknown = QStringLiteral("no such app or plugin");
    for (const Case& c : cases) {
        // The centre hears its own posts; the text tells this delegate's answer apart.
        DistributedNotificationCenter bus{QDBusConnection::sessionBus()};
        int replies = 0;
        ASSERT_TRUE(bus.addObserver(QString::fromLatin1(AppDelegate::resultName),
                                    [&](const std::optional<QString>& object) { replies += object == unknown; }));
        auto owner = std::make_unique<AppDelegate>(&bus);
        owner->handleAddAppEffect(QStringLiteral("com.example.not-running|Nothing|VST3"));
        if (c.destroyedWhileReading)
            owner.reset();
        const bool answered = QTest::qWaitFor([&] { return replies > 0; }, 2000);
        EXPECT_EQ(answered, c.replies > 0) << c.why;
        EXPECT_EQ(replies, c.replies) << c.why;
    }
}

}  // namespace
