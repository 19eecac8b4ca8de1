// Runs ApiClient with its three timers against the demo engine for a while
// and reports what the polling costs the client process.
//   engine-bench [seconds] [path-to-fake-engine]
#include "engine/ApiClient.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString enginePath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(FAKE_ENGINE_PATH);

    const quint16 port = freePort();
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine.start(enginePath, {"--demo", "--stats", "--port", QString::number(port)});
    if (!engine.waitForStarted(5000) || !engine.waitForReadyRead(5000)) {
        std::fprintf(stderr, "engine-bench: the fake engine did not start (%s)\n", qPrintable(enginePath));
        return 1;
    }
    std::printf("%s", engine.readAll().constData());

    ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), ApiClient::Polling::Start);
    int meterUpdates = 0;
    QObject::connect(&client, &ApiClient::metersChanged, [&] { ++meterUpdates; });
    // The first second (loading libraries, first connections) is not counted.
    double cpuBefore = 0;
    QTimer::singleShot(1000, Qt::PreciseTimer, &app, [&] {
        cpuBefore = cpuSeconds();
        meterUpdates = 0;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    });
    app.exec();
    const double cpuUsed = cpuSeconds() - cpuBefore;
    const bool connected = client.isConnected();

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
    return 0;
}
