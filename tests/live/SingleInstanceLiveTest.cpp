// One panel per session: HarmovaUI launched a second time while it runs shows
// the running panel and ends, touching no engine, and the engine's requests
// are carried out once. The programs are real processes on the test's X
// server and on a session bus of the test's own (tests running side by side
// share the other), each launch against an engine of its own, so an engine
// that hears from the second launch tells on it.
#include "LiveTesting.h"

#include "FakeEngine.h"
#include "support/TestPaths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>

namespace {

// Both launches start this same program binary; only their environment and arguments differ.
const QString kProgram = QString::fromUtf8(testPaths::uiProgram);
// Name of the answer signal the fixture listens for; onResult records one entry per signal, so the
// test can count how many instances answered a request.
const QString kEffectResult = QStringLiteral("addAppEffectResult");

// Whether a top-level window titled "Harmova" is mapped on the test's screen.
bool panelShown()
{
    // xdotool exits 0 and prints window ids only when a window matches; a timeout, a missing
    // xdotool or no match all count as not shown.
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^Harmova$")});
    return search.waitForFinished(5000) && search.exitCode() == 0 && !search.readAllStandardOutput().isEmpty();
}

// Deriving from QObject lets the fixture receive a D-Bus signal through a slot, which is why the
// generated .moc is included at the end.
class SingleInstance : public QObject, public ::testing::Test {
    Q_OBJECT
protected:
    void SetUp() override
    {
        // A private bus keeps other tests' programs from hearing these requests; --nofork keeps
        // the daemon a child the fixture can stop, and --print-address writes its address as the
        // first line of stdout.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        // Failing to start means the daemon is absent, so the test is skipped rather than failed.
        if (!m_bus.waitForStarted(5000))
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(waitFor([&] { return m_bus.canReadLine(); })) << "dbus-daemon printed no address";
        // trimmed() drops the newline that ends the printed address line.
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        ASSERT_TRUE(bus().isConnected());
        ASSERT_TRUE(m_home.isValid());
        // The desktop entry names org.example.player, the same id passed to each launch as
        // LUDWELL_DEMO_APPS and used later in addAppEffect.
        const QString apps = m_home.filePath(QStringLiteral("data/applications"));
        ASSERT_TRUE(QDir().mkpath(apps));
        QFile entry(apps + QStringLiteral("/org.example.player.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example Player\nExec=player\n");
        entry.close();
        // Empty service and path match any sender and object, so every addAppEffectResult on this
        // interface reaches onResult, whichever instance sends it.
        ASSERT_TRUE(bus().connect(QString(), QString(), QStringLiteral("com.orvane.harmova"), kEffectResult, this,
                                  SLOT(onResult(QDBusMessage))));
    }

    QDBusConnection bus() const
    {
        // Under a name that is already connected, connectToBus returns that connection, so the
        // subscription and every send share one connection to this test's bus.
        return QDBusConnection::connectToBus(m_busAddress, QStringLiteral("single-instance"));
    }

    void TearDown() override
    {
        // The two launches are stopped before the bus they talk on; each gets five seconds to end
        // after terminate before it is killed.
        for (QProcess* process : {&m_second, &m_first, &m_bus})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
            }
        // Dropping the named connection lets the next test's connectToBus under the same name
        // reach that test's new bus address.
        QDBusConnection::disconnectFromBus(QStringLiteral("single-instance"));
    }

    // Both launches share the temporary home, its XDG folders and the private bus; only the engine
    // URL differs, set per call.
    void launch(QProcess& process, const FakeEngine& engine, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUDWELL_API_URL"), engine.baseURL().toString());
        env.insert(QStringLiteral("LUDWELL_DEMO_APPS"), QStringLiteral("org.example.player"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_home.path());
        process.start(kProgram, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    // Signals go out with no destination, the way the engine's requests arrive, so every program
    // on the bus may hear them.
    void send(const QString& member, const QVariantList& arguments = {})
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/orvane/harmova"),
                                                         QStringLiteral("com.orvane.harmova"), member);
        signal.setArguments(arguments);
        ASSERT_TRUE(bus().send(signal));
    }

    QProcess m_bus;
    QString m_busAddress;
    QTemporaryDir m_home;
    QProcess m_first;
    QProcess m_second;
    // One entry per answer in arrival order: the first argument as a string, or an empty string
    // when the signal carries none.
    QStringList m_results;

private slots:
    void onResult(const QDBusMessage& message)
    {
        const QVariantList arguments = message.arguments();
        m_results << (arguments.isEmpty() ? QString() : arguments.first().toString());
    }
};

TEST_F(SingleInstance, ASecondLaunchShowsTheRunningPanelAndEveryRequestIsServedOnce)
{
    FakeEngine engine;
    // A separate engine for the second launch: any path it records shows that launch talked to an
    // engine.
    FakeEngine secondsEngine;
    launch(m_first, engine);
    ASSERT_TRUE(waitFor([] { return panelShown(); }, 20s)) << "the first launch shows no panel";
    ASSERT_TRUE(waitFor([&] { return engine.count(QStringLiteral("/status")) > 0; }, 20s))
        << "the first launch never asked its engine";
    // Hiding first makes the later check meaningful: the panel can only reappear if the second
    // launch got the running one to show it.
    send(QStringLiteral("hideUI"));
    ASSERT_TRUE(waitFor([] { return !panelShown(); }, 10s)) << "hideUI was not heard";

    launch(m_second, secondsEngine);
    ASSERT_TRUE(waitFor([&] { return m_second.state() == QProcess::NotRunning; }, 20s))
        << "the second launch is still running";
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 0) << m_second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitFor([] { return panelShown(); }, 10s)) << "the running panel was not shown";

    // The request is one string of application id, effect name and format joined by '|'.
    send(QStringLiteral("addAppEffect"), {QStringLiteral("org.example.player|Fathom Delay|CLAP")});
    // The add waits for the engine to attach the application's route.
    ASSERT_TRUE(waitFor([&] { return !m_results.isEmpty(); }, 40s))
        << "no answer; the first launch said: " << m_first.readAllStandardError().toStdString();
    QTest::qWait(2000);  // time for a second answer, which must not come
    // Exactly one "added": if both instances handled the signal, a second answer would arrive
    // during the two-second wait.
    EXPECT_EQ(m_results, QStringList{QStringLiteral("added")});
    EXPECT_EQ(engine.count(QStringLiteral("/app-routes/plugin/add")), 1);
    EXPECT_TRUE(secondsEngine.paths().isEmpty())
        << "the second launch asked its engine for " << secondsEngine.paths().join(u' ').toStdString();
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(SingleInstance, RenderingIsNoPanelAndWorksWhileAPanelRuns)
{
    FakeEngine engine;
    launch(m_first, engine);
    ASSERT_TRUE(waitFor([] { return panelShown(); }, 20s)) << "the first launch shows no panel";
    const QString folder = m_home.filePath(QStringLiteral("shots"));
    // The screenshot run shares the first launch's engine and must still run to completion and
    // exit 0 instead of deferring to the running panel.
    launch(m_second, engine, {QStringLiteral("--render-screenshots"), folder});
    ASSERT_TRUE(waitFor([&] { return m_second.state() == QProcess::NotRunning; }, 40s));
    EXPECT_EQ(m_second.exitCode(), 0) << m_second.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 7);
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

}  // namespace

#include "SingleInstanceLiveTest.moc"
