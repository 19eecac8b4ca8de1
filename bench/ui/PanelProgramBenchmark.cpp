// Measures what the running panel costs: starts the demo engine and HarmovaUI
// (normal start, panel shown), lets the program settle, then reads its CPU
// time and peak resident memory from /proc over the run.
//   ui-bench [seconds] [--available N] [--apps N] [--tab mixer|effects] [--target PERCENT]
//            [--windows N] [--display offscreen|xvfb|x11] [--program PATH]
// seconds: default 20, the length of one measured window. --windows: that
// many windows back to back (default 1), each printed, the median judged: on
// a virtual machine one window can read far more than the next for the same
// work while the host is busy. --available: the engine offers N plug-ins.
// --apps: N running applications, each with a route (desktop entries of our own in a
// temporary data folder, listed through LUDWELL_DEMO_APPS). --tab: the tab
// the panel opens on (default mixer). Targets: at most 3% of one core (or
// --target), at most 150 MB peak. --display: where the panel draws (see
// BenchDisplay.h); on a real X server painting costs what users pay.
// --program: another build's HarmovaUI, to hold two builds side by side.
#include "BenchDisplay.h"
#include "BenchWindows.h"
#include "DemoEngine.h"
#include "EngineProgram.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr double kDefaultCpuTargetPercent = 3.0;
constexpr double kMemoryTargetMB = 150.0;
constexpr int kSettleMs = 3000;  // start-up (first layout, fonts, first refresh) is not the steady state

// utime + stime of a process, in seconds.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold blanks) start after ") ".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;  // utime, stime
}

// VmHWM of a process (its peak resident set), in MB.
std::optional<double> peakMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

// Context switches of all a process's threads so far (voluntary and not):
// each is a sleep and a wake-up, which on a loaded or virtual machine costs
// more than most of the work between them, and unlike CPU time the count
// hardly depends on what else the machine does.
std::optional<qint64> contextSwitches(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return std::nullopt;
    qint64 total = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Desktop entries for `count` applications under `dataDir`/applications;
// answers their ids in order, for LUDWELL_DEMO_APPS.
QStringList writeDesktopEntries(const QString& dataDir, int count)
{
    QDir().mkpath(dataDir + QStringLiteral("/applications"));
    QStringList ids;
    for (int n = 0; n < count; ++n) {
        const QString id = QString::fromStdString(DemoEngine::appId(n));
        QFile entry(dataDir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        if (!entry.open(QIODevice::WriteOnly))
            continue;
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Bench App %1\nExec=bench-app-%1\n"
                                   "Icon=/usr/share/icons/Adwaita/48x48/legacy/multimedia-player.png\n")
                        .arg(n)
                        .toUtf8());
        ids << id;
    }
    return ids;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!runUnderOwnXvfbIfAsked(argc, argv))
        return 1;
    const BenchDisplay display = benchDisplay(argc, argv);
    QCoreApplication app(argc, argv);
    int seconds = 20;
    int available = -1;
    int apps = 0;
    int windows = 1;
    QString tab = QStringLiteral("mixer");
    QString program = QString::fromUtf8(testPaths::uiProgram);
    double cpuTarget = kDefaultCpuTargetPercent;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--available" && hasValue)
            available = args[++i].toInt();
        else if (args[i] == u"--apps" && hasValue)
            apps = args[++i].toInt();
        else if (args[i] == u"--tab" && hasValue)
            tab = args[++i];
        else if (args[i] == u"--windows" && hasValue)
            windows = std::max(1, args[++i].toInt());
        else if (args[i] == u"--target" && hasValue)
            cpuTarget = args[++i].toDouble();
        else if (args[i] == u"--display" && hasValue)
            ++i;
        else if (args[i] == u"--program" && hasValue)
            program = args[++i];
        else
            seconds = std::max(1, args[i].toInt());
    }

    QStringList engineArgs{QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")};
    if (available >= 0)
        engineArgs << QStringLiteral("--available") << QString::number(available);
    if (apps > 0)
        engineArgs << QStringLiteral("--apps") << QString::number(apps);
    QProcess engine;
    const QString url = startEngineProgram(engine, QString::fromUtf8(testPaths::fakeEngineProgram), engineArgs);
    if (url.isEmpty()) {
        std::fprintf(stderr, "ui-bench: fake-engine did not start\n");
        stopProcess(engine);
        return 1;
    }

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               display == BenchDisplay::offscreen ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    env.insert(QStringLiteral("LUDWELL_API_URL"), url);
    // A session bus of no one's: with a panel of the user's running, the
    // measured program would otherwise only show that one and end.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());  // the user's remembered tab stays untouched
    {
        QDir().mkpath(home.path() + QStringLiteral("/Orvane"));
        QFile settings(home.path() + QStringLiteral("/Orvane/Harmova.conf"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[General]\nmainTab=" + tab.toUtf8() + "\n");
    }
    // Installed applications come from our own folders only, never the user's.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data-home"));
    if (apps > 0) {
        const QString data = home.path() + QStringLiteral("/data");
        env.insert(QStringLiteral("XDG_DATA_DIRS"), data + QStringLiteral(":/usr/share"));
        env.insert(QStringLiteral("LUDWELL_DEMO_APPS"), writeDesktopEntries(data, apps).join(u','));
    }
    QProcess ui;
    ui.setProcessEnvironment(env);
    ui.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ui.start(program, {});
    if (!ui.waitForStarted(5000)) {
        std::fprintf(stderr, "ui-bench: HarmovaUI did not start\n");
        stopProcess(engine);
        return 1;
    }
    const qint64 pid = ui.processId();

    QThread::msleep(kSettleMs);
    std::vector<double> percents;
    double wall = 0;
    const std::optional<qint64> switchesBefore = contextSwitches(pid);
    bool measured = true;
    for (int w = 0; w < windows && measured; ++w) {
        const auto cpuBefore = cpuSeconds(pid);
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(unsigned(seconds) * 1000u);
        const auto cpuAfter = cpuSeconds(pid);
        const double took = double(clock.elapsed()) / 1000.0;
        measured = cpuBefore && cpuAfter;
        if (measured)
            percents.push_back(100.0 * (*cpuAfter - *cpuBefore) / took);
        wall += took;
    }
    const std::optional<qint64> switchesAfter = contextSwitches(pid);
    const auto peak = peakMB(pid);
    const bool alive = ui.state() == QProcess::Running;
    stopProcess(ui);
    stopProcess(engine);

    if (!alive || !measured || !peak) {
        std::fprintf(stderr, "ui-bench: HarmovaUI ended during the run\n");
        return 1;
    }
    const double cpuPercent = medianOf(percents);
    std::printf("HarmovaUI, panel shown (%s, %s tab), demo engine%s%s, %d x %d s after %.1f s of start-up, "
                "load average %.2f\n",
                benchDisplayName(display), qPrintable(tab),
                available >= 0 ? qPrintable(QStringLiteral(", %1 plug-ins").arg(available)) : "",
                apps > 0 ? qPrintable(QStringLiteral(", %1 apps").arg(apps)) : "", windows, seconds, kSettleMs / 1000.0,
                loadAverage());
    std::printf("cpu   %6.2f %% of one core   (target <= %g %%)  %s", cpuPercent, cpuTarget,
                cpuPercent <= cpuTarget ? "ok" : "OVER");
    endWithWindows(percents);
    if (switchesBefore && switchesAfter)
        std::printf("wakes %6.0f per second (context switches of all its threads)\n",
                    double(*switchesAfter - *switchesBefore) / wall);
    std::printf("peak  %6.1f MB               (target <= %.0f MB) %s\n", *peak, kMemoryTargetMB,
                *peak <= kMemoryTargetMB ? "ok" : "OVER");
    return 0;
}
