// How long one reading of the running applications takes: the mixer repeats
// it every 2 s while it is shown. Over a made-up session of 400 processes and
// 300 installed applications (first call, then calls answered partly from the
// per-process cache), and over this machine's own /proc.
#include "engine/RunningAppList.h"
#include "platform/LinuxApplications.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Creates the parent folders first, so a file under proc/<pid>/ or applications/ needs no separate
// mkdir; a file that cannot be opened is left out without a message.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// Wall time averaged over the calls. The same platform object goes to every call, so whatever it
// keeps carries from one call into the next: 50 calls taking 100 ms in all read as 2 ms each.
double millisecondsPerCall(ApplicationPlatform& platform, int calls)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        RunningAppList::runningApps(platform);
    return double(timer.nsecsElapsed()) / 1e6 / calls;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("LUDWELL_DEMO_APPS");
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    const QString apps = dir.filePath("applications");
    for (int i = 0; i < 300; ++i) {
        writeFile(apps + QStringLiteral("/org.example.App%1.desktop").arg(i),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=app%1 %U\nIcon=app%1\n")
                      .arg(i)
                      .toUtf8());
    }
    const QString proc = dir.filePath("proc");
    // Everything after the parent pid in each fake stat line, the same for every process.
    const QByteArray tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 777 0 0 0\n";
    QByteArray environ;
    for (int i = 0; i < 60; ++i)
        environ += "VARIABLE_" + QByteArray::number(i) + "=some value of moderate length\0";
    environ += QByteArray("XDG_SESSION_TYPE=wayland\0", 25);
    for (int pid = 1000; pid < 1400; ++pid) {
        const QString p = proc + QStringLiteral("/%1").arg(pid);
        // Worked through: pid 1000 gives app 0 with parent 1, pid 1003 gives app 0 with parent
        // 1000, and pid 1008 gives app 1 with parent 1. That makes 50 applications of eight
        // processes each.
        const int app = (pid - 1000) / 8;  // one application, then seven helpers
        const int parent = pid % 8 == 0 ? 1 : 1000 + app * 8;
        writeFile(p + "/stat", QByteArray::number(pid) + " (app) S " + QByteArray::number(parent) + tail);
        writeFile(p + "/environ", environ);
        // The explicit length of 10 keeps both NULs, so the arguments are separated as in a real
        // cmdline.
        writeFile(p + "/cmdline", "/usr/bin/app" + QByteArray::number(app) + QByteArray("\0--type=x\0", 10));
        // Each scope names one desktop id and its own pid, which ties every process to one of the
        // 300 written entries.
        writeFile(p + "/cgroup",
                  "0::/user.slice/user@1000.service/app.slice/app-gnome-org.example.App" + QByteArray::number(app) +
                      "-" + QByteArray::number(pid) + ".scope\n");
    }

    LinuxApplications made(proc, [apps] {
        // Built once and kept by the static, so every call gets the same entries object.
        static auto entries = std::make_shared<const DesktopEntries>(QStringList{apps});
        return entries;
    });
    const double first = millisecondsPerCall(made, 1);
    const double later = millisecondsPerCall(made, 50);
    std::printf(
        "made-up session, 400 processes, 300 entries: first call %.2f ms, later calls %.2f ms each, %lld listed\n",
        first, later, qlonglong(RunningAppList::runningApps(made).size()));

    LinuxApplications system;
    const double sysFirst = millisecondsPerCall(system, 1);
    const double sysLater = millisecondsPerCall(system, 50);
    // Counted separately from the timed calls, so processes that come and go can make the two
    // differ.
    std::printf("this machine (%lld processes in /proc): first call %.2f ms, later calls %.2f ms each\n",
                qlonglong(QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()), sysFirst, sysLater);
    return 0;
}
