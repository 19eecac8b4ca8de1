// Measures what the running panel costs: starts the demo engine and HarmovaUI
// (normal start, panel shown, offscreen platform), lets the program settle,
// then reads its CPU time and peak resident memory from /proc over the run.
//   ui-bench [seconds]            (default 20)
// Targets: at most 3% of one core, at most 150 MB peak.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kCpuTargetPercent = 3.0;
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

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QProcess engine;
    engine.start(QStringLiteral(FAKE_ENGINE_PROGRAM), {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")});
    if (!engine.waitForStarted(5000) || !engine.waitForReadyRead(5000)) {
        std::fprintf(stderr, "ui-bench: fake-engine did not start\n");
        return 1;
    }
    const QString line = QString::fromUtf8(engine.readLine()).trimmed();
    const QString url = line.mid(line.indexOf(QStringLiteral("http://"))).section(u' ', 0, 0);

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LUDWELL_API_URL"), url);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());  // the user's remembered tab stays untouched
    QProcess ui;
    ui.setProcessEnvironment(env);
    ui.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ui.start(QStringLiteral(HARMOVA_UI_PROGRAM), {});
    if (!ui.waitForStarted(5000)) {
        std::fprintf(stderr, "ui-bench: HarmovaUI did not start\n");
        stop(engine);
        return 1;
    }
    const qint64 pid = ui.processId();

    QThread::msleep(kSettleMs);
    const auto cpuBefore = cpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(unsigned(seconds) * 1000u);
    const auto cpuAfter = cpuSeconds(pid);
    const double wall = double(clock.elapsed()) / 1000.0;
    const auto peak = peakMB(pid);
    const bool alive = ui.state() == QProcess::Running;
    stop(ui);
    stop(engine);

    if (!alive || !cpuBefore || !cpuAfter || !peak) {
        std::fprintf(stderr, "ui-bench: HarmovaUI ended during the run\n");
        return 1;
    }
    const double cpuPercent = 100.0 * (*cpuAfter - *cpuBefore) / wall;
    std::printf("HarmovaUI, panel shown (offscreen), demo engine, %.1f s after %.1f s of start-up\n", wall,
                kSettleMs / 1000.0);
    std::printf("cpu   %6.2f %% of one core   (target <= %.0f %%)  %s\n", cpuPercent, kCpuTargetPercent,
                cpuPercent <= kCpuTargetPercent ? "ok" : "OVER");
    std::printf("peak  %6.1f MB               (target <= %.0f MB) %s\n", *peak, kMemoryTargetMB,
                *peak <= kMemoryTargetMB ? "ok" : "OVER");
    return 0;
}
