// What the accessibility bridge is told while the panel changes, on a real X
// server where Qt's bridge is there to be told: the tab that changes, the
// pop-up that opens (a window the reader enters through its control), a
// value that moves with its readout, and the connection dot going offline.
#include "support/FindChild.h"
#include "support/ViewTesting.h"

#include "menus/SettingsMenu.h"
#include "panel/MainTab.h"
#include "panel/MixerView.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QProcess>

#include <functional>

namespace {

struct Node {
    QAccessible::Role role;
    QString name;
};

void walk(QAccessibleInterface* iface, QList<Node>& nodes, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 60 || iface->state().invisible)
        return;
    nodes << Node{iface->role(), iface->text(QAccessible::Name)};
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), nodes, depth + 1);
}

std::string dump(const QList<Node>& nodes)
{
    std::string out;
    for (const Node& node : nodes)
        out += QStringLiteral("  role 0x%1 \"%2\"\n").arg(int(node.role), 0, 16).arg(node.name).toStdString();
    return out;
}

class AccessibilityEventsLive : public ViewTest {
protected:
    AccessibilityEventsLive() : ViewTest(true) {}

    // Qt tells the bridge only while it is active: with the accessibility
    // bus up and accessibility forced on, as a screen reader would have it.
    void SetUp() override
    {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        bus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(bus.waitForStarted(5000)) << "at-spi2-core is not installed";
        ASSERT_TRUE(eventually([] { return QAccessible::isActive(); })) << "the bridge never became active";
        readAll();
    }

    void TearDown() override
    {
        bus.terminate();
        bus.waitForFinished(3000);
    }

    QProcess bus;
};

// What the bridge is told, as it is told: the event's kind, the object and,
// read at that moment, its name and changed states or new value.
class Announcements {
public:
    struct Seen {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString name;
        QAccessible::State changed;
        QVariant value;
    };

    Announcements() : m_previous(QAccessible::installUpdateHandler(&record)) { seen().clear(); }
    ~Announcements() { QAccessible::installUpdateHandler(m_previous); }

    static QList<Seen>& seen()
    {
        static QList<Seen> list;
        return list;
    }

    static bool any(const std::function<bool(const Seen&)>& match)
    {
        return std::any_of(seen().begin(), seen().end(), match);
    }

private:
    static void record(QAccessibleEvent* event)
    {
        Seen seen{event->type(), event->object(), {}, {}, {}};
        if (QAccessibleInterface* iface = event->accessibleInterface())
            seen.name = iface->text(QAccessible::Name);
        if (event->type() == QAccessible::StateChanged)
            seen.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        if (event->type() == QAccessible::ValueChanged)
            seen.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
        Announcements::seen() << seen;
    }

    QAccessible::UpdateHandler m_previous;
};

TEST_F(AccessibilityEventsLive, TheTabChangeAMovedValueGoingOfflineAndAnOpenedPopUpAreAnnounced)
{
    MixerView view(client, MainTab::mixer);
    present(view);
    Announcements announcements;

    auto* effectsTab = [&]() -> QWidget* {
        for (QWidget* widget : view.findChildren<QWidget*>())
            if (widget->isVisible() && widget->accessibleName() == QStringLiteral("Effects"))
                return widget;
        return nullptr;
    }();
    click(effectsTab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Announcements::any([](const auto& e) {
        return e.type == QAccessible::StateChanged && e.changed.selected && e.name == QStringLiteral("Effects");
    })) << "the tab change";

    auto* settings = [&]() -> QWidget* {
        for (QWidget* widget : view.findChildren<QWidget*>())
            if (widget->isVisible() && widget->accessibleName() == QStringLiteral("Settings"))
                return widget;
        return nullptr;
    }();
    click(settings);
    ASSERT_TRUE(eventually([] {
        return Announcements::any([](const auto& e) {
            return e.type == QAccessible::ObjectShow && e.object && e.object->isWidgetType() &&
                static_cast<QWidget*>(e.object.data())->isWindow() && e.name == QStringLiteral("Settings");
        });
    })) << "the pop-up opening";
    // The reader enters the pop-up through its control.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(settings);
    ASSERT_EQ(button->childCount(), 1);
    QAccessibleInterface* popUp = button->child(0);
    EXPECT_EQ(popUp->role(), QAccessible::Window);
    EXPECT_EQ(popUp->parent()->object(), settings);
    QList<Node> inside;
    walk(popUp, inside);
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [](const Node& n) {
        return n.role == QAccessible::Slider && n.name == QStringLiteral("Host tempo");
    })) << dump(inside);

    auto* tempo = [&]() -> QAbstractSlider* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* slider = childIfAny<QAbstractSlider>(window, "tempoSlider"))
                return slider;
        return nullptr;
    }();
    ASSERT_NE(tempo, nullptr);
    Announcements::seen().clear();
    tempo->setValue(150);
    EXPECT_TRUE(Announcements::any([](const auto& e) {
        return e.type == QAccessible::ValueChanged && e.value.toInt() == 150 && e.name == QStringLiteral("Host tempo");
    })) << "the value that moved";
    EXPECT_TRUE(Announcements::any([](const auto& e) {
        return e.type == QAccessible::NameChanged && e.name == QStringLiteral("150 BPM");
    })) << "its readout";

    engine.answer("/status", 500, "{");
    await(client.fetchStatus());
    EXPECT_TRUE(Announcements::any([](const auto& e) {
        return e.type == QAccessible::NameChanged && e.name == QStringLiteral("Offline");
    })) << "the connection dot going offline";
}

}  // namespace
