// The running and installed applications of a Linux desktop session.
// Installed applications are desktop entries (DesktopEntries). A running
// process of ours belongs to the application whose desktop-file id its launcher
// recorded (GIO_LAUNCHED_DESKTOP_FILE, a Flatpak id, a systemd "app-…" unit in
// its cgroup) or whose entry's program it runs. The process the launcher
// started, or else the top-most process of that application, is the regular
// one; the rest are its helpers. Main thread only.
#pragma once

#include "platform/DesktopEntries.h"
#include "platform/RunningApplications.h"

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>

class LinuxApplications : public ApplicationPlatform {
public:
    using EntriesSource = std::function<std::shared_ptr<const DesktopEntries>()>;

    // procRoot and the entry source are replaceable so tests can give a
    // made-up process tree and a made-up set of installed applications.
    explicit LinuxApplications(QString procRoot = QStringLiteral("/proc"),
                               EntriesSource entries = &DesktopEntries::current);

    QList<RunningApplication> runningApplications() override;
    std::optional<InstalledApplication> installedApplication(const QString& bundleId) override;
    std::optional<QString> environmentValue(const QString& name) override;

    // What one process says about the application it belongs to.
    struct ProcessFacts {
        std::int64_t pid = 0;
        std::int64_t parentPid = 0;
        QString launchedDesktopFile;  // GIO_LAUNCHED_DESKTOP_FILE
        std::int64_t launchedPid = 0;  // GIO_LAUNCHED_DESKTOP_FILE_PID
        QString flatpakId;  // FLATPAK_ID
        QString executable;  // file name of /proc/<pid>/exe
        QString commandName;  // file name of argv[0]
        QString unitAppId;  // from a systemd "app-…" unit in the cgroup
    };

    // The application id of a systemd unit name ("app-gnome-org.gnome.Terminal-4711.scope"
    // gives "org.gnome.Terminal"); empty when the unit is not an application's.
    static QString appIdOfUnit(const QString& unit);
    // Turns the facts of every process into the snapshot, in the given order.
    QList<RunningApplication> classify(const QList<ProcessFacts>& processes, const DesktopEntries& entries);

private:
    std::optional<ProcessFacts> readProcess(std::int64_t pid, const DesktopEntries& entries);
    QIcon iconFor(const QString& iconName);

    struct CachedFacts {
        QByteArray identity;  // start time and command name from /proc/<pid>/stat
        ProcessFacts facts;  // its unitAppId: what the last cgroup read found
        int unitReads = 0;  // walks that read the cgroup since the process was first seen
    };
    // Walks that still read a process's cgroup after first seeing it: the
    // launcher moves a new process into its unit within moments of the start,
    // and after that the unit stays.
    static constexpr int unitSettleReads = 3;

    QString m_procRoot;
    EntriesSource m_entries;
    uint m_uid = 0;
    QHash<std::int64_t, CachedFacts> m_cache;  // facts that do not change while a process lives
    QHash<QString, QIcon> m_icons;
};
