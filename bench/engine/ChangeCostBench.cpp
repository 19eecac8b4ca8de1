// What one change request costs the client: sends changes one after another
// (each awaited before the next, with a read between them as the polling
// would do) to the demo engine in a separate fake-engine process, and reports
// the client's CPU time and the wall time per change.
//   change-cost-bench [changes] [path-to-fake-engine]      (default 2000)
#include "ProcessFigures.h"
#include "engine/ApiClient.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <QCoroTask>


#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    std::vector<double> changeMs;
    double cpu = 0;
    double wall = 0;
};

QCoro::Task<> run(ApiClient& client, int changes, Figures& figures)
{
    // Warm up: the first connection and the libraries' first use are not counted.
    for (int i = 0; i < 20; ++i) {
        co_await client.dumpRetrospective();
        co_await client.fetchStatus();
    }
    const double cpuBefore = cpuSeconds();
    QElapsedTimer whole;
    whole.start();
    for (int i = 0; i < changes; ++i) {
        QElapsedTimer one;
        one.start();
        co_await client.dumpRetrospective();  // a change that reads nothing afterwards
        figures.changeMs.push_back(double(one.nsecsElapsed()) / 1e6);
        co_await client.fetchStatus();
    }
    figures.wall = double(whole.nsecsElapsed()) / 1e9;
    figures.cpu = cpuSeconds() - cpuBefore;
    QCoreApplication::quit();
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    const QString enginePath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString::fromUtf8(testPaths::fakeEngineProgram);

    const quint16 port = freePort();
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine.start(enginePath, {"--demo", "--port", QString::number(port)});
    if (!engine.waitForStarted(5000) || !engine.waitForReadyRead(5000)) {
        std::fprintf(stderr, "change-cost-bench: the fake engine did not start (%s)\n", qPrintable(enginePath));
        return 1;
    }

    ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), ApiClient::Polling::Off);
    Figures figures;
    QTimer::singleShot(0, &app, [&] { run(client, changes, figures); });
    app.exec();
    engine.terminate();
    engine.waitForFinished(5000);

    std::printf("%d changes, each followed by a status read, against the demo engine\n", changes);
    std::printf("change wall time: median %.3f ms, 90%% %.3f ms, 99%% %.3f ms\n", percentile(figures.changeMs, 0.5),
                percentile(figures.changeMs, 0.9), percentile(figures.changeMs, 0.99));
    std::printf("client CPU per change and read: %.1f us (%.2f s CPU in %.2f s)\n", 1e6 * figures.cpu / changes,
                figures.cpu, figures.wall);
    return 0;
}
