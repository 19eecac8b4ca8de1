// The panel as a screen reader meets it: the program on a real X server with
// the accessibility bus running and accessibility forced on, against the
// demo fake engine with the three demonstration apps, its tree read over
// AT-SPI by a separate process (read-atspi-tree.py, python3-pyatspi), which
// also presses the controls the way a reader activates them.
#include "EngineProgram.h"
#include "support/TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Node {
    int depth = 0;
    QString role;
    QString name;
    QString description;
    QStringList states;
    bool showing() const { return states.contains(QStringLiteral("showing")); }
};

std::string describe(const Node& node)
{
    return QStringLiteral("%1 \"%2\" (%3) [%4]")
        .arg(node.role, node.name, node.description, node.states.join(u' '))
        .toStdString();
}

// The reader's output, one list of nodes per "tree" command, in order.
QList<QList<Node>> parseTrees(const QByteArray& output)
{
    QList<QList<Node>> trees;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("== tree")) {
            trees.append(QList<Node>());
            continue;
        }
        if (!line.startsWith('{') || trees.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        Node node;
        node.depth = object.value("depth").toInt();
        node.role = object.value("role").toString();
        node.name = object.value("name").toString();
        node.description = object.value("description").toString();
        for (const auto& state : object.value("states").toArray())
            node.states << state.toString();
        trees.last().append(node);
    }
    return trees;
}

bool isControl(const QString& role)
{
    static const QStringList controls{"push button", "toggle button", "check box", "radio button",
                                      "slider",      "page tab",      "combo box", "spin button",
                                      "text",        "entry",         "list item", "menu item"};
    return controls.contains(role);
}

const Node* find(const QList<Node>& nodes, const QString& role, const QString& name)
{
    for (const Node& node : nodes)
        if (node.showing() && node.role == role && node.name == name)
            return &node;
    return nullptr;
}

// The shown nodes of the subtree that starts at `at`.
QList<Node> subtree(const QList<Node>& nodes, const Node* at)
{
    QList<Node> result;
    const qsizetype start = at - nodes.data();
    for (qsizetype i = start; i < nodes.size(); ++i) {
        if (i > start && nodes[i].depth <= at->depth)
            break;
        result << nodes[i];
    }
    return result;
}

void expectNoNamelessControl(const QList<Node>& nodes, const char* where)
{
    for (const Node& node : nodes)
        if (node.showing() && isControl(node.role))
            EXPECT_FALSE(node.name.trimmed().isEmpty()) << where << ": a nameless control " << describe(node);
}

void expectTabs(const QList<Node>& nodes, const QString& shown, const QString& other)
{
    ASSERT_NE(find(nodes, "page tab list", QString()), nullptr);
    const Node* selected = find(nodes, "page tab", shown);
    const Node* unselected = find(nodes, "page tab", other);
    ASSERT_NE(selected, nullptr) << shown.toStdString();
    ASSERT_NE(unselected, nullptr) << other.toStdString();
    EXPECT_TRUE(selected->states.contains("selected")) << describe(*selected);
    EXPECT_FALSE(unselected->states.contains("selected")) << describe(*unselected);
}

void expectPresent(const QList<Node>& nodes, const QString& role, const QString& name)
{
    EXPECT_NE(find(nodes, role, name), nullptr)
        << "no shown " << role.toStdString() << " \"" << name.toStdString() << "\"";
}

class ScreenReaderLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // A session bus of its own: the accessibility bus is one per session.
        session.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(session.waitForStarted(5000));
        ASSERT_TRUE(session.waitForReadyRead(5000)) << "dbus-daemon printed no address";
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(session.readLine()).trimmed());
        bus.setProcessEnvironment(env);
        bus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(bus.waitForStarted(5000)) << "at-spi2-core is not installed";
        engineURL = startEngineProgram(engine, QString::fromUtf8(testPaths::fakeEngineProgram),
                                       {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_FALSE(engineURL.isEmpty()) << "fake-engine did not start";

        QProcessEnvironment programEnv = env;
        programEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        programEnv.insert(QStringLiteral("LUDWELL_API_URL"), engineURL);
        programEnv.insert(QStringLiteral("LUDWELL_DEMO_APPS"),
                          QStringLiteral("com.harborlight.music,org.wavefront.browser,com.parlance.voicechat"));
        programEnv.insert(QStringLiteral("XDG_DATA_DIRS"),
                          QString::fromUtf8(testPaths::demoAppsDir) + QStringLiteral(":/usr/local/share:/usr/share"));
        programEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(programEnv);
        program.setWorkingDirectory(home.path());
        // A sanitizer's report or a crash of the panel shows in the test's log.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QString::fromUtf8(testPaths::uiProgram), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        programStarted = true;
    }

    void TearDown() override
    {
        // Whatever the reader saw, the panel must still be there to be read
        // (unless it never started: the set-up has said so already).
        if (programStarted) {
            // A zero wait lets the process object notice an end that came
            // while the event loop was not running.
            program.waitForFinished(0);
            EXPECT_EQ(program.state(), QProcess::Running)
                << "the panel ended: exit status " << program.exitCode() << ", " << program.exitStatus();
        }
        stopProcess(program);
        stopProcess(engine);
        stopProcess(bus);
        stopProcess(session);
    }

    // Runs the reader with these commands; its output.
    QByteArray read(const QStringList& commands)
    {
        QProcess reader;
        reader.setProcessEnvironment(env);
        reader.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QString::fromUtf8(testPaths::atspiReader), QStringLiteral("HarmovaUI")} + commands);
        EXPECT_TRUE(reader.waitForStarted(5000)) << "python3 is not installed";
        EXPECT_TRUE(reader.waitForFinished(120000));
        const QByteArray errors = reader.readAllStandardError();
        EXPECT_EQ(reader.exitCode(), 0) << errors.toStdString();
        return reader.readAllStandardOutput();
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess session;
    QProcess bus;
    QProcess engine;
    QProcess program;
    bool programStarted = false;
    QString engineURL;
};

TEST_F(ScreenReaderLive, BothTabsTheSelectedTabAndAnOpenedPopUpAreReadOverTheBridge)
{
    // The mixer's rows arrive with the engine's first answers; the reader
    // waits for them before it reads.
    const QList<QList<Node>> trees = parseTrees(read({
        QStringLiteral("wait"),
        QStringLiteral("label"),
        QStringLiteral("Parlance"),
        QStringLiteral("tree"),
        QStringLiteral("press"),
        QStringLiteral("page tab"),
        QStringLiteral("Effects"),
        QStringLiteral("wait"),
        QStringLiteral("label"),
        QStringLiteral("Mic FX"),
        QStringLiteral("tree"),
        QStringLiteral("press"),
        QStringLiteral("push button"),
        QStringLiteral("Settings"),
        QStringLiteral("wait"),
        QStringLiteral("label"),
        QStringLiteral("Host tempo"),
        QStringLiteral("tree"),
    }));
    ASSERT_EQ(trees.size(), 3);

    const QList<Node>& mixer = trees[0];
    expectTabs(mixer, "App Mixer", "Effects");
    expectNoNamelessControl(mixer, "App Mixer tab");
    for (const char* app : {"Harbor Music", "Wavefront Browser", "Parlance"}) {
        expectPresent(mixer, "label", app);
        expectPresent(mixer, "slider", app);
    }
    expectPresent(mixer, "label", "80%");
    expectPresent(mixer, "push button", "Mute all");
    const Node* connected = find(mixer, "label", "Connected");
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->description, "Connected to the audio engine");

    const QList<Node>& effects = trees[1];
    expectTabs(effects, "Effects", "App Mixer");
    expectNoNamelessControl(effects, "Effects tab");
    for (const char* text : {"System FX", "Mic FX", "Running", "Could not load Velvet Tape Echo"})
        expectPresent(effects, "label", text);
    for (const char* button : {"Add effect", "Active", "Presets", "Sources", "System Default"})
        expectPresent(effects, "push button", button);
    expectPresent(effects, "slider", "In");
    expectPresent(effects, "slider", "Out");

    // The pop-up is a window inside the control it hangs from, and the
    // reader can walk into it.
    const QList<Node>& opened = trees[2];
    const Node* settings = find(opened, "push button", "Settings");
    ASSERT_NE(settings, nullptr);
    const QList<Node> buttonAndPopUp = subtree(opened, settings);
    const Node* popUp = find(buttonAndPopUp, "frame", "Settings");
    ASSERT_NE(popUp, nullptr) << "the settings pop-up is not in the tree";
    const QList<Node> inside = subtree(buttonAndPopUp, popUp);
    expectPresent(inside, "label", "Host tempo");
    expectPresent(inside, "label", "120 BPM");
    expectPresent(inside, "slider", "Host tempo");
    expectPresent(inside, "push button", "Rescan plugins");
    expectNoNamelessControl(inside, "settings pop-up");
}

}  // namespace
