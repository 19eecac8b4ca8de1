// The HarmovaUI program on a Wayland session, as its user meets it: a nested
// Weston gives the session (WAYLAND_DISPLAY), the test's X server stands for
// the session's X11 server (DISPLAY), and the program picks its platform
// itself. The panel is found on the screen by its black, so the checks hold
// whichever platform it runs on; input is real pointer input.
#include "LiveTesting.h"
#include "PanelAnchors.h"

#include "FakeEngine.h"
#include "app/FloatingPanel.h"
#include "engine/ApiClient.h"
#include "panel/MixerView.h"
#include "support/TestPaths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {

const QString kProgram = QString::fromUtf8(testPaths::uiProgram);

// Where a press moves the panel: the top bar between the title and the gear.
constexpr QPoint kBackground{200, 20};

// A copy of the program beside a qt.conf whose plug-in folder lacks the
// Wayland platform plug-ins: a machine without qt6-wayland, the package left
// installed.
class WithoutWaylandPlugin {
public:
    bool prepare()
    {
        const QDir system(QLibraryInfo::path(QLibraryInfo::PluginsPath));
        const QString plugins = m_dir.filePath(QStringLiteral("plugins"));
        if (!m_dir.isValid() || !QDir().mkpath(plugins + QStringLiteral("/platforms")))
            return false;
        for (const QFileInfo& folder : system.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (folder.fileName() != QLatin1String("platforms"))
                QFile::link(folder.filePath(), plugins + u'/' + folder.fileName());
        for (const QFileInfo& plugin : QDir(system.filePath(QStringLiteral("platforms"))).entryInfoList(QDir::Files))
            if (!plugin.fileName().startsWith(QLatin1String("libqwayland")))
                QFile::link(plugin.filePath(), plugins + QStringLiteral("/platforms/") + plugin.fileName());
        QFile conf(m_dir.filePath(QStringLiteral("qt.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write("[Paths]\nPlugins=" + plugins.toUtf8() + "\n");
        conf.close();
        return QFile::copy(kProgram, program());
    }
    QString program() const { return m_dir.filePath(QStringLiteral("HarmovaUI")); }

private:
    QTemporaryDir m_dir;
};

class WaylandSession : public ::testing::Test {
public:
    struct Session {
        bool x11 = true;  // DISPLAY set: the session's X11 server is there
        QString platform;  // QT_QPA_PLATFORM as the user set it
    };

protected:
    void SetUp() override
    {
        QString error;
        if (!weston.start(error))
            GTEST_SKIP() << error.toStdString();
        // A bus of its own: the engine's requests of one test reach only its program.
        bus.setProgram(QStringLiteral("dbus-daemon"));
        bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        bus.start();
        ASSERT_TRUE(bus.waitForStarted(5000)) << "dbus-daemon is not installed";
        ASSERT_TRUE(waitFor([&] { return bus.canReadLine(); })) << "dbus-daemon printed no address";
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
        // Still meters, so that only what the test does changes the screen.
        engine.answerStatus(QStringLiteral("/meters"), 503);
        screen = QGuiApplication::primaryScreen()->geometry();
    }

    void TearDown() override
    {
        for (QProcess* process : {&ui, &bus})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
            }
        QDBusConnection::disconnectFromBus(busName());
    }

    QString busName() const { return QStringLiteral("wayland-session-") + busAddress; }

    // An engine's request to the program, as a signal on its bus.
    void post(const QString& member, const QVariantList& arguments = {})
    {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, busName());
        ASSERT_TRUE(connection.isConnected());
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/orvane/harmova"),
                                                         QStringLiteral("com.orvane.harmova"), member);
        signal.setArguments(arguments);
        ASSERT_TRUE(connection.send(signal));
    }

    void start(const Session& session, const QString& program = kProgram)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        weston.addTo(env);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!session.platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), session.platform);
        if (!session.x11)
            env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("LUDWELL_API_URL"), engine.baseURL().toString());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        ui.setProcessEnvironment(env);
        ui.start(program, {});
        ASSERT_TRUE(ui.waitForStarted(5000));
    }

    // The panel's place on the screen once it has settled, or an empty
    // rectangle when no panel shows.
    QRect panelOnScreen(std::chrono::milliseconds timeout = 10s)
    {
        QRect last, now;
        waitFor(
            [&] {
                now = blackArea(grabScreen());
                const bool settled = now.isValid() && now == last;
                last = now;
                return settled;
            },
            timeout);
        return now.isValid() && now == last ? now : QRect();
    }

    QStringList ownLogLines()
    {
        QStringList lines;
        for (const QString& line : QString::fromLocal8Bit(ui.readAllStandardError()).split(u'\n'))
            if (line.startsWith(QLatin1String("[HarmovaUI]")) && !line.contains(QLatin1String("notification received")))
                lines << line;
        return lines;
    }

    NestedWeston weston;
    FakeEngine engine{0, true};
    QProcess bus;
    QString busAddress;
    QProcess ui;
    QRect screen;
};

// What a machine may lack: the Wayland plug-in, the X11 server, both.
struct StartCase {
    const char* name;
    WaylandSession::Session session;
    bool waylandPlugin;
    bool panelShows;  // false: the program runs with its panel off screen
    bool saysWhy;  // one log line saying why it runs on another platform
};
void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandSessionStart : public WaylandSession, public ::testing::WithParamInterface<StartCase> {};

TEST_P(WaylandSessionStart, StartsAndAnswersTheEngine)
{
    const StartCase& c = GetParam();
    WithoutWaylandPlugin copy;
    if (!c.waylandPlugin)
        ASSERT_TRUE(copy.prepare());
    start(c.session, c.waylandPlugin ? kProgram : copy.program());

    if (c.panelShows)
        EXPECT_TRUE(panelOnScreen().isValid()) << "no panel on the screen";
    else
        QTest::qWait(2000);
    ASSERT_EQ(ui.state(), QProcess::Running)
        << "exit " << ui.exitCode() << ": " << ui.readAllStandardError().toStdString();

    post(QStringLiteral("quitUI"));
    ASSERT_TRUE(waitFor([&] { return ui.state() == QProcess::NotRunning; }, 10s)) << "quitUI was not heard";
    EXPECT_EQ(ui.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ui.exitCode(), 0);
    if (QFile::exists(QStringLiteral("/dev/log")))
        return;  // the program's own lines went to the system log
    const QStringList lines = ownLogLines();
    if (c.saysWhy) {
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String("wayland"))) << lines[0].toStdString();
    } else {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    }
}

const StartCase kStartCases[] = {
    {"WaylandOnly", {false, {}}, true, true, false},
    {"WaylandOnlyWithoutItsPlugin", {false, {}}, false, false, true},
    {"WaylandAskedForWithoutItsPlugin", {false, QStringLiteral("wayland")}, false, false, true},
    {"X11ServerBesideWithoutTheWaylandPlugin", {true, {}}, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Machines, WaylandSessionStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaylandSession, PanelKeepsItsPlaceAcrossHideShowAndAfterADrag)
{
    start({});
    const QRect first = panelOnScreen();
    ASSERT_TRUE(first.isValid()) << "no panel on the screen";

    post(QStringLiteral("hideUI"));
    ASSERT_TRUE(waitFor([] { return !blackArea(grabScreen()).isValid(); }, 10s))
        << "hideUI left the panel on the screen";
    post(QStringLiteral("showUI"));
    EXPECT_EQ(panelOnScreen(), first) << "showUI put the panel elsewhere";

    const QPoint by(-300, 60);
    xDrag(first.topLeft() + kBackground, first.topLeft() + kBackground + by);
    const QRect dragged = panelOnScreen();
    ASSERT_EQ(dragged, first.translated(by)) << "the drag did not move the panel by the pointer's way";

    for (int round = 0; round < 2; ++round) {
        post(QStringLiteral("hideUI"));
        ASSERT_TRUE(waitFor([] { return !blackArea(grabScreen()).isValid(); }, 10s));
        post(QStringLiteral("showUI"));
        EXPECT_EQ(panelOnScreen(), dragged) << "showUI lost the place the panel was dragged to, round " << round;
    }
}

TEST_F(WaylandSession, ShowUIBringsThePanelAboveACoveringWindow)
{
    start({});
    const QRect place = panelOnScreen();
    ASSERT_TRUE(place.isValid()) << "no panel on the screen";

    // The window the user works in, over the whole screen.
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    QPalette grey;
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    cover.setPalette(grey);
    cover.setAutoFillBackground(true);
    cover.setGeometry(screen);
    showWindow(cover);
    ASSERT_TRUE(waitFor([] { return !blackArea(grabScreen()).isValid(); }, 10s))
        << "the window does not cover the panel";

    post(QStringLiteral("showUI"));
    EXPECT_EQ(panelOnScreen(), place) << "showUI left the panel under the window";
}

// The pop-ups of the controls nearest the panel's bottom, with the panel
// dragged to the bottom of the screen: on the platform the program picks, and
// on Wayland itself (no X11 server), where it cannot know where the panel is.
struct PopupCase {
    const char* name;
    std::function<QWidget*(QWidget* panel)> find;
};
void PrintTo(const PopupCase& c, std::ostream* out)
{
    *out << c.name;
}

class WaylandSessionPopup : public WaylandSession, public ::testing::WithParamInterface<std::tuple<PopupCase, bool>> {
protected:
    // Where the control is in the panel: the same view on the same engine,
    // shown here for a moment.
    QRect anchorInPanel()
    {
        ApiClient client{engine.baseURL(), ApiClient::Polling::Off};
        if (!readEngineState(client))
            return {};
        FloatingPanel panel(new MixerView(client, MainTab::effects));
        showWindow(panel);
        QTest::qWait(200);
        QWidget* anchor = std::get<0>(GetParam()).find(&panel);
        return anchor ? QRect(anchor->mapTo(&panel, QPoint(0, 0)), anchor->size()) : QRect();
    }
};

TEST_P(WaylandSessionPopup, OpensWhollyOnScreenAndClearOfItsControl)
{
    const QRect inPanel = anchorInPanel();
    ASSERT_TRUE(inPanel.isValid()) << "no such control";
    start({std::get<1>(GetParam()), {}});
    const QRect first = panelOnScreen();
    ASSERT_TRUE(first.isValid()) << "no panel on the screen";
    post(QStringLiteral("showTab"), {QStringLiteral("effects")});
    QTest::qWait(500);

    // Its bottom edge 4 points above the screen's.
    const QPoint by(0, screen.bottom() - 4 - first.bottom());
    xDrag(first.topLeft() + kBackground, first.topLeft() + kBackground + by);
    const QRect panel = panelOnScreen();
    ASSERT_EQ(panel, first.translated(by)) << "the panel is not at the screen's bottom";

    const QRect anchor = inPanel.translated(panel.topLeft());
    xdotool({QStringLiteral("mousemove"), QString::number(anchor.center().x()), QString::number(anchor.center().y())});
    QTest::qWait(300);
    const QImage before = grabScreen();
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(800);
    const QImage after = grabScreen();

    // The pop-up: what changed on the screen, apart from the control itself;
    // its hairline outline changes whole rows and columns.
    const QRect control = anchor.adjusted(-2, -2, 2, 2);
    const QRect popup = markedArea(
        after.size(), [&](int x, int y) { return before.pixel(x, y) != after.pixel(x, y) && !control.contains(x, y); },
        40);
    ASSERT_TRUE(popup.isValid()) << "no pop-up opened";
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_FALSE(popup.intersects(anchor)) << "pop-up " << text(popup) << " covers its control " << text(anchor);
    // A pop-up cut by the screen's edge ends on it.
    EXPECT_TRUE(screen.adjusted(1, 1, -1, -1).contains(popup)) << "pop-up " << text(popup) << " leaves the screen";
}

const PopupCase kPopupCases[] = {
    {"OutputDeviceCapsule", outputDeviceCapsule},
    {"SystemFxAddEffect", [](QWidget* panel) { return addEffectOf(panel, QStringLiteral("sys")); }},
    {"MicFxAddEffect", [](QWidget* panel) { return addEffectOf(panel, QStringLiteral("mic")); }},
};

INSTANTIATE_TEST_SUITE_P(Controls, WaylandSessionPopup,
                         ::testing::Combine(::testing::ValuesIn(kPopupCases), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                 (std::get<1>(info.param) ? "_PlatformPicked" : "_WaylandOnly");
                         });

}  // namespace
