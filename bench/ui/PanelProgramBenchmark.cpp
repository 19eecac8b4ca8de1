// Measures what the running panel costs: starts the demo engine and HarmovaUI
// (normal start, panel shown), lets the program settle, then reads its CPU
// time, its context switches and its peak resident memory from /proc.
//   ui-bench [seconds] [--available N] [--apps N] [--tab mixer|effects] [--target PERCENT]
//            [--windows N] [--display offscreen|xvfb|x11] [--program PATH]
//            [--compare SUBJECT,SUBJECT,...]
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
// --compare: several subjects at once, each with a demo engine of its own,
// measured over the same windows so that the machine's load falls on all
// alike: "floor" (floor-client, the bare reads at the client's rates),
// "hidden" (the panel after a hideUI), "effects" and "mixer" (the panel
// shown on that tab); a subject may end in "@PATH" for another build's
// HarmovaUI. Each panel gets a session bus of its own. Every figure is also
// printed as a ratio to the floor's when the floor is among the subjects.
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
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double kDefaultCpuTargetPercent = 3.0;
constexpr double kMemoryTargetMB = 150.0;
constexpr int kSettleMs = 3000;  // start-up (first layout, fonts, first refresh) is not the steady state

// CPU time of all a process's threads so far, in seconds: the scheduler's
// own count in nanoseconds, where utime and stime only count whole clock
// ticks (10 ms, a tenth of a percent over a 10 s window).
std::optional<double> cpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return std::nullopt;
    qint64 ns = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly))
            ns += schedstat.readAll().split(' ').first().toLongLong();
    }
    return double(ns) / 1e9;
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

// One process measured: the floor client or a panel, with its own engine.
struct Subject {
    QString name;  // floor, hidden, effects or mixer
    QString program;  // the panel program, or empty for the floor
    QString label;
    QProcess engine;
    QProcess bus;
    QProcess process;
    qint64 pid = 0;
    std::vector<double> percents;
    std::vector<double> wakes;
    std::optional<double> peak;
};

// A session bus of the subject's own, so that panels do not find each other
// and a hideUI reaches one panel only; answers its address.
QString startBus(QProcess& bus)
{
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(5000))
        return {};
    while (!bus.canReadLine())
        if (!bus.waitForReadyRead(5000))
            return {};
    return QString::fromUtf8(bus.readLine()).trimmed();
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
    QStringList compare;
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
        else if (args[i] == u"--compare" && hasValue)
            compare = args[++i].split(u',', Qt::SkipEmptyParts);
        else
            seconds = std::max(1, args[i].toInt());
    }
    // Alone, the panel runs as before: without a bus, shown on --tab.
    const bool ownBuses = !compare.isEmpty();
    if (compare.isEmpty())
        compare << tab;

    std::vector<std::unique_ptr<Subject>> subjects;
    for (const QString& spec : std::as_const(compare)) {
        auto subject = std::make_unique<Subject>();
        subject->name = spec.section(u'@', 0, 0);
        subject->program = spec.contains(u'@') ? spec.section(u'@', 1) : program;
        if (subject->name == u"floor")
            subject->program.clear();
        else if (subject->name != u"hidden" && subject->name != u"effects" && subject->name != u"mixer") {
            std::fprintf(stderr, "ui-bench: unknown subject %s\n", qPrintable(spec));
            return 2;
        }
        subject->label = spec.contains(u'@') ? subject->name + QStringLiteral(" (") + spec.section(u'@', 1) + u')'
                                             : subject->name;
        subjects.push_back(std::move(subject));
    }

    QStringList engineArgs{QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")};
    if (available >= 0)
        engineArgs << QStringLiteral("--available") << QString::number(available);
    if (apps > 0)
        engineArgs << QStringLiteral("--apps") << QString::number(apps);

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               display == BenchDisplay::offscreen ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    // A session bus of no one's: with a panel of the user's running, the
    // measured program would otherwise only show that one and end.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    // Installed applications come from our own folders only, never the user's.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data-home"));
    if (apps > 0) {
        const QString data = home.path() + QStringLiteral("/data");
        env.insert(QStringLiteral("XDG_DATA_DIRS"), data + QStringLiteral(":/usr/share"));
        env.insert(QStringLiteral("LUDWELL_DEMO_APPS"), writeDesktopEntries(data, apps).join(u','));
    }

    auto stopAll = [&subjects] {
        for (auto& subject : subjects) {
            stopProcess(subject->process);
            stopProcess(subject->engine);
            stopProcess(subject->bus);
        }
    };
    for (std::size_t n = 0; n < subjects.size(); ++n) {
        Subject& subject = *subjects[n];
        const QString url =
            startEngineProgram(subject.engine, QString::fromUtf8(testPaths::fakeEngineProgram), engineArgs);
        if (url.isEmpty()) {
            std::fprintf(stderr, "ui-bench: fake-engine did not start\n");
            stopAll();
            return 1;
        }
        QProcessEnvironment own = env;
        own.insert(QStringLiteral("LUDWELL_API_URL"), url);
        subject.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (subject.program.isEmpty()) {
            subject.process.setProcessEnvironment(own);
            subject.process.start(QString::fromUtf8(testPaths::floorProgram), {url});
        } else {
            // The user's remembered tab stays untouched.
            const QString config = home.path() + QStringLiteral("/config-%1").arg(n);
            own.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
            QDir().mkpath(config + QStringLiteral("/Orvane"));
            QFile settings(config + QStringLiteral("/Orvane/Harmova.conf"));
            const QString opensOn = subject.name == u"hidden" ? tab : subject.name;
            if (settings.open(QIODevice::WriteOnly))
                settings.write("[General]\nmainTab=" + opensOn.toUtf8() + "\n");
            if (ownBuses) {
                const QString bus = startBus(subject.bus);
                if (bus.isEmpty()) {
                    std::fprintf(stderr, "ui-bench: dbus-daemon did not start\n");
                    stopAll();
                    return 1;
                }
                own.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
            }
            subject.process.setProcessEnvironment(own);
            subject.process.start(subject.program, {});
        }
        if (!subject.process.waitForStarted(5000)) {
            std::fprintf(stderr, "ui-bench: %s did not start\n", qPrintable(subject.label));
            stopAll();
            return 1;
        }
        subject.pid = subject.process.processId();
    }

    QThread::msleep(kSettleMs);
    for (auto& subject : subjects) {
        if (subject->name != u"hidden")
            continue;
        const QString bus = subject->process.processEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess::execute(QStringLiteral("dbus-send"),
                          {QStringLiteral("--bus=") + bus, QStringLiteral("--type=signal"),
                           QStringLiteral("/com/orvane/harmova"), QStringLiteral("com.orvane.harmova.hideUI")});
    }
    QThread::msleep(1000);  // the hidden panels' last frames

    bool measured = true;
    double loadSum = 0;
    for (int w = 0; w < windows && measured; ++w) {
        std::vector<std::optional<double>> cpuBefore;
        std::vector<std::optional<qint64>> switchesBefore;
        for (auto& subject : subjects) {
            cpuBefore.push_back(cpuSeconds(subject->pid));
            switchesBefore.push_back(contextSwitches(subject->pid));
        }
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(unsigned(seconds) * 1000u);
        const double took = double(clock.elapsed()) / 1000.0;
        loadSum += loadAverage();
        for (std::size_t n = 0; n < subjects.size(); ++n) {
            Subject& subject = *subjects[n];
            const auto cpuAfter = cpuSeconds(subject.pid);
            const auto switchesAfter = contextSwitches(subject.pid);
            measured = measured && cpuBefore[n] && cpuAfter && switchesBefore[n] && switchesAfter;
            if (!measured)
                break;
            subject.percents.push_back(100.0 * (*cpuAfter - *cpuBefore[n]) / took);
            subject.wakes.push_back(double(*switchesAfter - *switchesBefore[n]) / took);
        }
    }
    bool alive = true;
    for (auto& subject : subjects) {
        subject->peak = peakMB(subject->pid);
        alive = alive && subject->process.state() == QProcess::Running && subject->peak;
    }
    stopAll();

    if (!alive || !measured) {
        std::fprintf(stderr, "ui-bench: a measured program ended during the run\n");
        return 1;
    }
    std::printf("demo engine%s%s, %s, %d x %d s after %.1f s of start-up, load average %.2f (mean of the windows' "
                "ends)\n",
                available >= 0 ? qPrintable(QStringLiteral(", %1 plug-ins").arg(available)) : "",
                apps > 0 ? qPrintable(QStringLiteral(", %1 apps").arg(apps)) : "", benchDisplayName(display),
                windows, seconds, kSettleMs / 1000.0 + 1.0, loadSum / windows);
    const Subject* floor = nullptr;
    for (const auto& subject : subjects)
        if (subject->name == u"floor" && !floor)
            floor = subject.get();
    for (const auto& subject : subjects) {
        const double cpu = medianOf(subject->percents);
        const double wakes = medianOf(subject->wakes);
        std::printf("%-12s cpu %6.2f %% of one core", qPrintable(subject->label), cpu);
        if (subject.get() != floor && floor)
            std::printf(" (%.2fx floor)", cpu / medianOf(floor->percents));
        if (subject->program.isEmpty() || ownBuses)
            std::printf("  ");
        else
            std::printf("   (target <= %g %%)  %s", cpuTarget, cpu <= cpuTarget ? "ok" : "OVER");
        endWithWindows(subject->percents);
        std::printf("%-12s wakes %5.0f per second (context switches of all its threads)", "", wakes);
        if (subject.get() != floor && floor)
            std::printf(" (%.2fx floor)", wakes / medianOf(floor->wakes));
        endWithWindows(subject->wakes);
        std::printf("%-12s peak %6.1f MB", "", *subject->peak);
        if (!subject->program.isEmpty())
            std::printf("   (target <= %.0f MB) %s", kMemoryTargetMB, *subject->peak <= kMemoryTargetMB ? "ok" : "OVER");
        std::printf("\n");
    }
    return 0;
}
