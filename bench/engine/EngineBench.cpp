// Runs ApiClient with its three timers against the demo engine for a while
// and reports what the polling costs the client process: CPU, peak memory,
// the longest the event loop went without running a timer, and how long
// quitting takes. With --misbehave the engine is a hostile one (an endless
// reply body, an absurd Content-Length, ...; see fake-engine).
//   engine-bench [seconds] [--misbehave KIND] [path-to-fake-engine]
#include "ProcessFigures.h"
#include "engine/ApiClient.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// CPU time of the calling thread.
double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 10;
    QString misbehave;
    QString enginePath = QString::fromUtf8(testPaths::fakeEngineProgram);
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--misbehave" && i + 1 < args.size())
            misbehave = args[++i];
        else if (i == 0 && args[i].toInt() > 0)
            seconds = args[i].toInt();
        else
            enginePath = args[i];
    }

    const quint16 port = freePort();
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList engineArgs{"--demo", "--stats", "--port", QString::number(port)};
    if (!misbehave.isEmpty())
        engineArgs << "--misbehave" << misbehave;
    engine.start(enginePath, engineArgs);
    if (!engine.waitForStarted(5000) || !engine.waitForReadyRead(5000)) {
        std::fprintf(stderr, "engine-bench: the fake engine did not start (%s)\n", qPrintable(enginePath));
        return 1;
    }
    std::printf("%s", engine.readAll().constData());

    auto client =
        std::make_unique<ApiClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), ApiClient::Polling::Start);
    int meterUpdates = 0;
    QObject::connect(client.get(), &ApiClient::metersChanged, [&] { ++meterUpdates; });

    // A 5 ms timer that notes the longest gap between its ticks: how long the
    // event loop (the panel's UI thread) was kept from everything else. On a
    // busy machine part of a gap is time the thread was not running at all,
    // so the thread's own CPU time over the gap is noted too.
    QElapsedTimer sinceTick;
    qint64 worstGapNs = 0;
    double worstBusyNs = 0;
    double threadCpuAtTick = threadCpuNs();
    bool measuring = false;
    QTimer stallProbe;
    stallProbe.setTimerType(Qt::PreciseTimer);
    stallProbe.setInterval(5);
    QObject::connect(&stallProbe, &QTimer::timeout, [&] {
        const double cpuNow = threadCpuNs();
        if (measuring) {
            worstGapNs = std::max(worstGapNs, sinceTick.nsecsElapsed());
            worstBusyNs = std::max(worstBusyNs, cpuNow - threadCpuAtTick);
        }
        threadCpuAtTick = cpuNow;
        sinceTick.restart();
    });
    stallProbe.start();
    sinceTick.start();

    // The first second (loading libraries, first connections) is not counted.
    double cpuBefore = 0;
    QElapsedTimer sinceQuitDue;
    QTimer::singleShot(1000, Qt::PreciseTimer, &app, [&] {
        cpuBefore = cpuSeconds();
        meterUpdates = 0;
        measuring = true;
        sinceQuitDue.start();
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, [&] {
            measuring = false;
            sinceQuitDue.start();  // the quit was due now; late if the loop was busy
            QCoreApplication::quit();
        });
    });
    app.exec();
    const double cpuUsed = cpuSeconds() - cpuBefore;
    const bool connected = client->isConnected();
    client.reset();
    const double quitMs = double(sinceQuitDue.nsecsElapsed()) / 1e6;

    engine.terminate();
    engine.waitForFinished(5000);
    std::printf("requests served per second, per path (%d s, counting the first second):\n", seconds + 1);
    for (const QByteArray& line : engine.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            std::printf("  %-18s %7.1f\n", fields[0].constData(), fields[1].toDouble() / (seconds + 1));
    }
    std::printf("meter updates per second: %.1f; connected at the end: %s\n", double(meterUpdates) / seconds,
                connected ? "yes" : "no");
    std::printf("client CPU: %.2f s in %d s = %.2f%% of one core (target <= 2%%)\n", cpuUsed, seconds,
                100.0 * cpuUsed / seconds);
    std::printf("client peak RSS: %.1f MB (target <= 120 MB)\n", double(peakRssKiB()) / 1024.0);
    std::printf("worst event-loop stall: %.1f ms (of which the thread ran %.1f ms); quit (from due to client "
                "gone): %.1f ms\n",
                double(worstGapNs) / 1e6 - 5.0, worstBusyNs / 1e6, quitMs);
    return 0;
}
