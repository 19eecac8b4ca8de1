// HarmovaUI as a program, end to end, each piece its own process: a private
// session bus (dbus-daemon), the demo fake engine (fake-engine), the program,
// and dbus-send for every request. The test itself listens on that bus for the
// add-effect results and reads the engine's state over HTTP.
#include "EngineProgram.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// The shared strings of the suite. Requests use three '|' separated fields, as in the add-effect
// cases below. kProbe names nothing the program can find, so its answer is always kNoSuch. That
// makes it a harmless request for checking that the program is listening.
const QString kProgram = QString::fromUtf8(testPaths::uiProgram);
const QString kEngine = QString::fromUtf8(testPaths::fakeEngineProgram);
const QString kNoSuch = QStringLiteral("no such app or plugin");
const QString kProbe = QStringLiteral("probe.nothing.runs.here|none|none");

// Polls the condition and, between checks, runs this thread's events for up to 20 ms and then
// sleeps 5 ms. D-Bus slots and QProcess buffers only advance while events run. The condition is
// tested before the clock, so a condition that is already true returns at once, and a timeout
// still gets a final check.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void settle(std::chrono::milliseconds time)
{
    // Since the condition is never true, this just runs events for the whole time, so late signals
    // and output can still arrive.
    waitUntil([] { return false; }, time);
}

}  // namespace

// Collects the add-effect results seen on the bus.
class ResultListener : public QObject {
    Q_OBJECT
public:
    // The text of each result in order of arrival, as nextResult reads them by index.
    QStringList texts;
    // The full argument lists, kept so a test can check that a result carries exactly one
    // argument.
    QList<QVariantList> raw;

public slots:
    // A reply that is not exactly one string is still recorded, as a marker text, so a wrong reply
    // shape shows up in comparisons instead of being lost.
    void onResult(const QDBusMessage& message)
    {
        raw << message.arguments();
        const QVariantList arguments = message.arguments();
        texts << (arguments.size() == 1 && arguments[0].metaType().id() == QMetaType::QString
                      ? arguments[0].toString()
                      : QStringLiteral("<not one string>"));
    }
};

namespace {

// SetUp must start the bus before anything that needs its address, and the engine before
// programEnvironment reads m_engineURL. TearDown reverses this: it stops the program and the
// engine, then drops the listener connection before the bus it uses goes away.
class HarmovaUIProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        startBus();
        startEngine();
        installDemoApps();
    }

    void TearDown() override
    {
        stopProcess(m_ui);
        stopProcess(m_engine);
        if (m_listener)
            QDBusConnection::disconnectFromBus(m_listenerName);
        stopProcess(m_bus);
    }

    void startBus()
    {
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        m_bus.start();
        ASSERT_TRUE(m_bus.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return m_bus.canReadLine(); }, 5s)) << "dbus-daemon printed no address";
        // With --print-address, dbus-daemon writes its address as its first output line, which
        // every later connection and dbus-send call uses.
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        // Qt's connectToBus returns an existing connection when the name is already taken. A fresh
        // name per test therefore makes each test reach its own new daemon. TearDown releases the
        // name again.
        static int counter = 0;
        m_listenerName = QStringLiteral("listener-%1").arg(++counter);
        QDBusConnection connection = QDBusConnection::connectToBus(m_busAddress, m_listenerName);
        ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        // An empty service and path match signals from any sender and object. Only the interface
        // and member name pick out the add-effect results.
        ASSERT_TRUE(connection.connect(QString(), QString(), QStringLiteral("com.orvane.harmova"),
                                       QStringLiteral("addAppEffectResult"), &m_results, SLOT(onResult(QDBusMessage))));
        m_listener = true;
    }

    void startEngine()
    {
        // An empty URL means the engine did not come up, and every later step depends on it.
        m_engineURL = startEngineProgram(m_engine, kEngine,
                                         {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_FALSE(m_engineURL.isEmpty()) << "fake-engine did not start";
    }

    // Two installed applications that the demonstration list shows as running:
    // one the engine already has a saved route for, one it has never seen.
    void installDemoApps()
    {
        // The program's XDG_DATA_HOME is m_home/data (see programEnvironment), so these entries
        // land in its applications folder.
        const QString apps = m_home.filePath(QStringLiteral("data/applications"));
        ASSERT_TRUE(QDir().mkpath(apps));
        const auto entry = [&](const QString& id, const QString& name) {
            QFile file(apps + u'/' + id + QStringLiteral(".desktop"));
            // An ASSERT inside the lambda returns only from the lambda, so installDemoApps goes on
            // to the next entry after a failure.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + id.toUtf8() + "\n");
        };
        entry(QStringLiteral("com.parlance.voicechat"), QStringLiteral("Parlance"));
        entry(QStringLiteral("org.example.player"), QStringLiteral("Example Player"));
    }

    QProcessEnvironment programEnvironment(bool withBus = true) const
    {
        // The program gets: offscreen rendering, this fixture's engine, a demo app list matching
        // the two desktop entries, and private config and data folders. Without withBus, the
        // session bus address names a socket path in the temporary folder that nothing creates, so
        // the program cannot reach any bus.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUDWELL_API_URL"), m_engineURL);
        env.insert(QStringLiteral("LUDWELL_DEMO_APPS"), QStringLiteral("com.parlance.voicechat,org.example.player"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   withBus ? m_busAddress : QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
        return env;
    }

    void startProgram(const QStringList& arguments, bool withBus = true)
    {
        m_ui.setProgram(kProgram);
        m_ui.setArguments(arguments);
        m_ui.setProcessEnvironment(programEnvironment(withBus));
        // The working directory is the temporary home, so relative render folders such as
        // "out/nested/shots" are created inside it.
        m_ui.setWorkingDirectory(m_home.path());
        m_ui.start();
        ASSERT_TRUE(m_ui.waitForStarted(5000));
    }

    // Runs the program to its end (render modes); false when it did not end in time.
    bool runProgram(const QStringList& arguments, std::chrono::milliseconds timeout = 40s)
    {
        startProgram(arguments);
        return waitUntil([&] { return m_ui.state() == QProcess::NotRunning; }, timeout);
    }

    void send(const QString& member, const QStringList& arguments = {})
    {
        // dbus-send emits a signal on /com/orvane/harmova with the member qualified by the
        // com.orvane.harmova interface. Extra arguments use dbus-send's type:value form, for
        // example string:effects or int32:3.
        QStringList args{QStringLiteral("--bus=") + m_busAddress, QStringLiteral("--type=signal"),
                         QStringLiteral("/com/orvane/harmova"), QStringLiteral("com.orvane.harmova.") + member};
        args << arguments;
        QProcess sender;
        sender.start(QStringLiteral("dbus-send"), args);
        ASSERT_TRUE(sender.waitForFinished(5000));
        // A failing dbus-send stops the test, so a later missing reply cannot be blamed on a
        // request that was never sent.
        ASSERT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    }

    void addAppEffect(const QString& object)
    {
        send(QStringLiteral("addAppEffect"), {QStringLiteral("string:") + object});
    }

    // The next result, or "<none>" when none comes in time.
    QString nextResult(std::chrono::milliseconds timeout = 15s)
    {
        // m_taken is the index of the next unread result. The wait is for one more text than was
        // already read, so answers are handed out strictly in arrival order.
        const qsizetype before = m_taken;
        if (!waitUntil([&] { return m_results.texts.size() > before; }, timeout))
            return QStringLiteral("<none>");
        return m_results.texts[m_taken++];
    }

    // Waits until the program answers on the bus, then forgets the answers.
    void waitUntilListening()
    {
        QElapsedTimer clock;
        clock.start();
        // The program may subscribe to the bus some time after it starts, so a probe is sent about
        // once a second for up to 30 seconds. Each pass also asserts that the program is still
        // running, so a crash fails fast with its standard error.
        while (m_results.texts.isEmpty() && clock.elapsed() < 30000) {
            ASSERT_EQ(m_ui.state(), QProcess::Running) << m_ui.readAllStandardError().toStdString();
            addAppEffect(kProbe);
            waitUntil([&] { return !m_results.texts.isEmpty(); }, 1s);
        }
        ASSERT_FALSE(m_results.texts.isEmpty()) << "the program never answered";
        settle(1500ms);  // late answers to earlier probes
        // Clearing the results and the read index means each later nextResult sees only answers to
        // requests the test itself made.
        m_results.texts.clear();
        m_results.raw.clear();
        m_taken = 0;
    }

    QJsonObject routeOf(const QString& bundleId)
    {
        QNetworkAccessManager network;
        // Reads the engine's route list over HTTP and returns the entry whose bundle_id matches.
        // An unfinished or unparsable reply yields an empty array, and so an empty object, just as
        // an unknown app does.
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(m_engineURL + QStringLiteral("/app-routes"))));
        waitUntil([&] { return reply->isFinished(); }, 5s);
        const QJsonArray routes = QJsonDocument::fromJson(reply->readAll()).object().value("routes").toArray();
        reply->deleteLater();
        for (const QJsonValue& route : routes) {
            if (route.toObject().value("bundle_id").toString() == bundleId)
                return route.toObject();
        }
        return {};
    }

    // SkipEmptyParts drops the empty piece after the final newline, so N printed lines give
    // exactly N entries.
    QStringList outputLines() const { return QString::fromUtf8(m_stdout).split(u'\n', Qt::SkipEmptyParts); }

    void collectOutput()
    {
        // Appends rather than replaces, since QProcess hands out each piece of output only once.
        m_stdout += m_ui.readAllStandardOutput();
        m_stderr += m_ui.readAllStandardError();
    }

    // QImageReader gives an invalid size when the file is missing or unreadable, which fails the
    // size comparisons.
    static QSize pixelSize(const QString& path) { return QImageReader(path).size(); }

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_engine;
    QProcess m_ui;
    QString m_busAddress;
    QString m_listenerName;
    bool m_listener = false;
    QString m_engineURL;
    ResultListener m_results;
    qsizetype m_taken = 0;
    QByteArray m_stdout;
    QByteArray m_stderr;
};

// The lines the program writes to the system log reach standard error only
// on machines without a syslog socket (containers, CI).
bool logGoesToStandardError()
{
    return !QFile::exists(QStringLiteral("/dev/log"));
}

TEST_F(HarmovaUIProgram, WindowAndTabRequestsAreHeardLoggedAndOnlyQuitEndsIt)
{
    // A render switch with a frame count of 0 is no render switch: normal start.
    const QString notRendered = m_home.filePath(QStringLiteral("never"));
    // The frame count is 0, so the program starts normally, and the check below confirms that the
    // render folder was never created.
    startProgram({QStringLiteral("--render-frames"), notRendered, QStringLiteral("0"), QStringLiteral("10")});
    waitUntilListening();
    EXPECT_FALSE(QDir(notRendered).exists());

    send(QStringLiteral("showUI"));
    send(QStringLiteral("showUI"));
    // Requests with an extra argument (hideUI, toggleUI) or with a wrong or missing one (showTab)
    // are mixed in. The probe afterwards shows the program is still answering after all of them.
    send(QStringLiteral("hideUI"), {QStringLiteral("string:ignored")});
    send(QStringLiteral("toggleUI"));
    send(QStringLiteral("toggleUI"), {QStringLiteral("int32:3")});
    send(QStringLiteral("showTab"), {QStringLiteral("string:effects")});
    send(QStringLiteral("showTab"), {QStringLiteral("string:no-such-tab")});
    send(QStringLiteral("showTab"), {QStringLiteral("int32:1")});
    send(QStringLiteral("showTab"));
    // Still answering after all of that.
    addAppEffect(kProbe);
    EXPECT_EQ(nextResult(), kNoSuch);
    ASSERT_EQ(m_ui.state(), QProcess::Running);

    // Only quitUI ends the program, and it must exit normally with status 0 within 10 seconds.
    send(QStringLiteral("quitUI"));
    ASSERT_TRUE(waitUntil([&] { return m_ui.state() == QProcess::NotRunning; }, 10s))
        << "quitUI did not end the program";
    EXPECT_EQ(m_ui.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_ui.exitCode(), 0);

    if (logGoesToStandardError()) {
        collectOutput();
        QStringList logged;
        // Only lines with the program's own prefix are compared, so other messages on standard
        // error do not matter. The expected list has one line per window request and quitUI, and
        // none for showTab.
        for (const QString& line : QString::fromUtf8(m_stderr).split(u'\n')) {
            if (line.startsWith(QStringLiteral("[HarmovaUI] ")))
                logged << line;
        }
        EXPECT_EQ(
            logged,
            (QStringList{"[HarmovaUI] showUI notification received", "[HarmovaUI] showUI notification received",
                         "[HarmovaUI] hideUI notification received", "[HarmovaUI] toggleUI notification received",
                         "[HarmovaUI] toggleUI notification received", "[HarmovaUI] quitUI notification received"}));
    }
}

TEST_F(HarmovaUIProgram, OffscreenItPrintsNoNotesAboutWindowOperationsTheScreenLacks)
{
    startProgram({});
    waitUntilListening();
    send(QStringLiteral("showUI"));
    send(QStringLiteral("showTab"), {QStringLiteral("string:effects")});
    send(QStringLiteral("showTab"), {QStringLiteral("string:mixer")});
    send(QStringLiteral("toggleUI"));
    send(QStringLiteral("toggleUI"));
    addAppEffect(kProbe);
    EXPECT_EQ(nextResult(), kNoSuch);
    send(QStringLiteral("quitUI"));
    ASSERT_TRUE(waitUntil([&] { return m_ui.state() == QProcess::NotRunning; }, 10s));
    collectOutput();
    // After these window requests offscreen, no message containing this text may appear on
    // standard error.
    EXPECT_FALSE(m_stderr.contains("This plugin does not support")) << m_stderr.toStdString();
}

TEST_F(HarmovaUIProgram, MalformedAddEffectRequestsGetNoReply)
{
    startProgram({});
    waitUntilListening();

    const QList<QStringList> malformed = {
        {QStringLiteral("string:com.parlance.voicechat|Spire Limiter")},  // two fields
        {QStringLiteral("string:com.parlance.voicechat|Spire Limiter|CLAP|extra")},  // four fields
        {QStringLiteral("string:")},  // one empty field
        {QStringLiteral("int32:7")},  // not a string
        {},  // no object
    };
    // Five malformed requests are sent, then one valid probe.
    for (const QStringList& arguments : malformed)
        send(QStringLiteral("addAppEffect"), arguments);
    addAppEffect(kProbe);
    EXPECT_EQ(nextResult(), kNoSuch);
    // The wait lets any late reply to a malformed request arrive. The exact list then proves that
    // only the probe was answered.
    settle(1500ms);
    EXPECT_EQ(m_results.texts, QStringList{kNoSuch}) << "only the probe may be answered";
    EXPECT_EQ(m_ui.state(), QProcess::Running);
}

TEST_F(HarmovaUIProgram, AddEffectRepliesAndUsesTheAppsExistingRoute)
{
    startProgram({});
    waitUntilListening();

    struct Case {
        const char* why;
        QString object;
        QString reply;
    };
    const Case cases[] = {
        {"app with a saved route", "com.parlance.voicechat|Spire Limiter|CLAP", "added"},
        {"app without a route", "org.example.player|Fathom Delay|CLAP", "added"},
        {"plug-in name matches but format differs", "org.example.player|Fathom Delay|VST3", kNoSuch},
        {"plug-in name differs in case", "org.example.player|fathom delay|CLAP", kNoSuch},
        {"app not running", "com.nobody.here|Fathom Delay|CLAP", kNoSuch},
        {"three empty fields", "||", kNoSuch},
    };
    for (const Case& c : cases) {
        addAppEffect(c.object);
        EXPECT_EQ(nextResult(), c.reply) << c.why;
    }
    for (const QVariantList& arguments : m_results.raw)
        EXPECT_EQ(arguments.size(), 1) << "a result carries the text as its one argument";

    // The saved route kept its output, volume and mute when it was attached.
    const QJsonObject saved = routeOf(QStringLiteral("com.parlance.voicechat"));
    // The saved route for the app with a route must still hold the output, volume 0.6 and mute it
    // had before the plug-in was added. It must also have a positive pid and list the new plug-in
    // among its plug-ins.
    EXPECT_EQ(saved.value("output_uid").toString(), "");
    EXPECT_DOUBLE_EQ(saved.value("volume").toDouble(), 0.6);
    EXPECT_TRUE(saved.value("muted").toBool());
    EXPECT_GT(saved.value("pid").toInteger(), 0);
    EXPECT_TRUE(saved.value("plugins").toArray().contains(QStringLiteral("Spire Limiter")));

    // A new route starts on the default output, at full volume, unmuted.
    const QJsonObject fresh = routeOf(QStringLiteral("org.example.player"));
    EXPECT_EQ(fresh.value("output_uid").toString(), "");
    EXPECT_DOUBLE_EQ(fresh.value("volume").toDouble(), 1.0);
    EXPECT_FALSE(fresh.value("muted").toBool());
    EXPECT_EQ(fresh.value("plugins").toArray(), QJsonArray{QStringLiteral("Fathom Delay")});
}

TEST_F(HarmovaUIProgram, AFailedAddEffectRepliesWithTheSequencesMessageUnchanged)
{
    startProgram({});
    waitUntilListening();  // the program has read the engine's plug-ins by now
    // With the engine gone the route for the app can never be made.
    stopProcess(m_engine);
    addAppEffect(QStringLiteral("org.example.player|Fathom Delay|CLAP"));
    EXPECT_EQ(
        nextResult(30s),
        QStringLiteral("Example Player has not played any audio yet. Play something in it, then add the effect."));
}

TEST_F(HarmovaUIProgram, WithoutASessionBusThePanelStillStartsAndSaysWhyOnce)
{
    startProgram({}, /*withBus=*/false);
    settle(2500ms);
    // The program must keep running without a bus, and, when the log reaches standard error, it
    // must give its reason exactly once.
    ASSERT_EQ(m_ui.state(), QProcess::Running) << m_ui.readAllStandardError().toStdString();
    if (logGoesToStandardError()) {
        collectOutput();
        EXPECT_EQ(
            QString::fromUtf8(m_stderr).count(QStringLiteral("[HarmovaUI] not listening for the engine's requests: ")),
            1)
            << m_stderr.toStdString();
    }
}

TEST_F(HarmovaUIProgram, RenderScreenshotsWritesTheSevenScreensIntoNewFolders)
{
    const QString folder = m_home.filePath(QStringLiteral("out/nested/shots"));
    // The relative folder is resolved against the working directory m_home, and its missing parent
    // folders must be created.
    ASSERT_TRUE(runProgram({QStringLiteral("--render-screenshots"), QStringLiteral("out/nested/shots")}));
    collectOutput();
    EXPECT_EQ(m_ui.exitCode(), 0) << m_stderr.toStdString();

    const QStringList names{"main", "effects", "apps", "settings", "presets", "sources", "picker"};
    QStringList expected;
    for (const QString& name : names)
        expected << QStringLiteral("wrote ") + folder + u'/' + name + QStringLiteral(".png");
    EXPECT_EQ(outputLines(), expected);

    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    QStringList wanted;
    for (const QString& name : names)
        wanted << name + QStringLiteral(".png");
    wanted.sort();
    EXPECT_EQ(files, wanted);

    // Main and effects come out at 720 x 1520, twice the 360 x 760 panel size checked in the panel
    // tests. The other screens need only a positive, even width and height.
    EXPECT_EQ(pixelSize(folder + QStringLiteral("/main.png")), QSize(720, 1520));
    EXPECT_EQ(pixelSize(folder + QStringLiteral("/effects.png")), QSize(720, 1520));
    for (const QString& name : names.mid(2)) {
        const QSize size = pixelSize(folder + u'/' + name + QStringLiteral(".png"));
        EXPECT_TRUE(size.width() > 0 && size.height() > 0) << name.toStdString();
        EXPECT_EQ(size.width() % 2, 0) << name.toStdString();
        EXPECT_EQ(size.height() % 2, 0) << name.toStdString();
    }
}

TEST_F(HarmovaUIProgram, RenderFramesWritesMainAndAppsPerFrameThenTheClosingLine)
{
    // "--render-screenshots" as the very last argument names no folder and
    // does not stop the complete frame switch before it.
    const QString folder = m_home.filePath(QStringLiteral("frames"));
    // "+3" must count as three frames. The trailing --render-screenshots has no folder after it
    // and is ignored, so only the frame switch runs.
    ASSERT_TRUE(runProgram({QStringLiteral("--render-frames"), folder, QStringLiteral("+3"), QStringLiteral("10"),
                            QStringLiteral("--render-screenshots")}));
    collectOutput();
    EXPECT_EQ(m_ui.exitCode(), 0) << m_stderr.toStdString();
    EXPECT_EQ(outputLines(), QStringList{QStringLiteral("wrote 3 frames to ") + folder});

    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Each frame writes only main and apps, named with a four-digit frame index from 0000, and the
    // program prints a single closing line.
    EXPECT_EQ(files,
              (QStringList{"apps-0000.png", "apps-0001.png", "apps-0002.png", "main-0000.png", "main-0001.png",
                           "main-0002.png"}));
    EXPECT_EQ(pixelSize(folder + QStringLiteral("/main-0002.png")), QSize(720, 1520));
}

TEST_F(HarmovaUIProgram, RenderFramesWithOneFrameIsASinglePass)
{
    const QString folder = m_home.filePath(QStringLiteral("one"));
    // A frame count of 1 writes the seven screens once: seven lines and seven files, picker
    // included.
    ASSERT_TRUE(runProgram({QStringLiteral("--render-frames"), folder, QStringLiteral("1"), QStringLiteral("30")}));
    collectOutput();
    EXPECT_EQ(m_ui.exitCode(), 0);
    EXPECT_EQ(outputLines().size(), 7);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 7);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/picker.png")));
}

TEST_F(HarmovaUIProgram, AFolderThatCannotBeMadeFailsEveryScreenWithStatus1)
{
    QFile blocker(m_home.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file named a-file blocks the creation of a-file/out. The run must still end
    // normally, report every one of the seven screens as failed, and exit with status 1.
    ASSERT_TRUE(runProgram({QStringLiteral("--render-screenshots"), m_home.filePath(QStringLiteral("a-file/out"))}));
    collectOutput();
    EXPECT_EQ(m_ui.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_ui.exitCode(), 1);
    EXPECT_EQ(outputLines(),
              (QStringList{"FAILED main", "FAILED effects", "FAILED apps", "FAILED settings", "FAILED presets",
                           "FAILED sources", "FAILED picker"}));
}

}  // namespace

#include "HarmovaUIProgramTest.moc"
